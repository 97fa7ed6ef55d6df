/*
 * Copies a Windows-1251 user's text through unchanged. A UTF-8 user's text is converted, and only
 * ToEngine reports a failed conversion, as Unconvertible carrying the library's message.
 */
#include "encoding.h"

#include "chatmind/windows1251.hpp"

namespace chatmind::tool {

std::variant<std::string, Unconvertible> Codec::ToEngine(std::string_view text) const {
  if (user_ == Encoding::kCp1251) return std::string(text);
  std::string converted;
  if (const Status status = AppendWindows1251(text, converted); !status) {
    return Unconvertible{status.message()};
  }
  return converted;
}

std::string Codec::ToUser(std::string_view text) const {
  if (user_ == Encoding::kCp1251) return std::string(text);
  std::string converted;
  AppendUtf8(text, converted);
  return converted;
}

}  // namespace chatmind::tool
