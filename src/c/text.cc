/*
 * Converts text between the host's encoding (UTF-8, Windows-1251 or UTF-16) and the engine's
 * Windows-1251. Conversion failures are thrown as encoding failures for Guarded to report.
 */
#include "c/text.h"

#include <utility>

#include "c/result.h"
#include "chatmind/windows1251.hpp"

namespace chatmind::c_interface {

chatmind_encoding CheckedEncoding(int encoding) {
  if (encoding != CHATMIND_ENCODING_UTF8 && encoding != CHATMIND_ENCODING_WINDOWS_1251) {
    throw Failure{CHATMIND_ERROR_INVALID_ARGUMENT, "unknown encoding " + std::to_string(encoding)};
  }
  return static_cast<chatmind_encoding>(encoding);
}

std::string_view ToEngine(const char* text, chatmind_encoding encoding, std::string& buffer) {
  // Windows-1251 text passes through without a copy and leaves `buffer` untouched. The view lives
  // only as long as the host's string.
  if (encoding == CHATMIND_ENCODING_WINDOWS_1251) return text;
  // Cleared first because AppendWindows1251 appends to what is already there.
  buffer.clear();
  if (const Status converted = AppendWindows1251(text, buffer); !converted) {
    throw Failure{CHATMIND_ERROR_ENCODING, converted.message()};
  }
  return buffer;
}

void ToHost(std::string&& text, chatmind_encoding encoding, std::string& out) {
  if (encoding == CHATMIND_ENCODING_WINDOWS_1251) {
    // For Windows-1251 the engine's bytes are moved in with no conversion.
    out = std::move(text);
    return;
  }
  // AppendUtf8 appends, so `out` is emptied first.
  out.clear();
  AppendUtf8(text, out);
}

std::string_view ToEngine(const char16_t* text, std::string& buffer) {
  buffer.clear();
  if (const Status converted = AppendWindows1251(std::u16string_view(text), buffer); !converted) {
    throw Failure{CHATMIND_ERROR_ENCODING, converted.message()};
  }
  return buffer;
}

void ToHost(std::string_view text, std::u16string& out) {
  out.clear();
  AppendUtf16(text, out);
}

}  // namespace chatmind::c_interface
