/*
 * Derives the settings file name from the library path and reads the fallback reply from that
 * file, using the built-in default when it is absent.
 */
#include "legacy/settings.h"

#include "chatmind/options.hpp"
#include "chatmind/settings.hpp"

namespace chatmind {

std::string ReadFallbackReply(std::string_view path) {
  return ReadSetting(std::string(path), "Search", "NotClear", kDefaultFallbackReply);
}

std::string SettingsFileName(std::string_view library_path) {
  const std::size_t separator = library_path.find_last_of("\\/:");
  std::string_view name =
      separator == std::string_view::npos ? library_path : library_path.substr(separator + 1);
  // When there is no dot, rfind gives npos and the whole name is kept, so "a/chatmind" gives
  // "chatmind".
  name = name.substr(0, name.rfind('.'));
  std::string file(name);
  file.append(".INI");
  return file;
}

}  // namespace chatmind
