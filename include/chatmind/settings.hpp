#ifndef CHATMIND_SETTINGS_HPP_
#define CHATMIND_SETTINGS_HPP_

#include <string>
#include <string_view>

namespace chatmind {

// The fallback reply that the settings file at `path` holds (section
// "Search", entry "NotClear"), read as the C interface reads it: a relative
// path from the current directory (on Windows, a bare name from the Windows
// directory); «Не понял.» when the file or the entry is missing. Windows-1251.
std::string ReadFallbackReply(std::string_view path);

}  // namespace chatmind

#endif  // CHATMIND_SETTINGS_HPP_
