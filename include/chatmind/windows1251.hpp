#ifndef CHATMIND_WINDOWS1251_HPP_
#define CHATMIND_WINDOWS1251_HPP_

#include <cstddef>
#include <string>
#include <string_view>

#include "chatmind/status.hpp"

// Conversion between UTF-8 or UTF-16 and Windows-1251, the engine's own
// encoding, for hosts and tools whose users speak Unicode. Windows-1251 has one byte per
// character, so the conversion is a table and needs no system library.
namespace chatmind {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to
// 4), or 0 when it does not start with one: a stray continuation byte, an
// overlong form, a surrogate, a code point beyond U+10FFFF or a sequence cut
// off by the end of `text`.
std::size_t Utf8SequenceLength(std::string_view text);

// Appends the UTF-8 text `utf8` to `out` in Windows-1251. When a character
// has no Windows-1251 form, or the text is not UTF-8, nothing is appended
// and the error names the first such character or byte, in UTF-8:
// "«😀» (U+1F600) has no Windows-1251 form", "byte 0xFF is not valid UTF-8".
Status AppendWindows1251(std::string_view utf8, std::string& out);

// Appends the Windows-1251 text `text` to `out` in UTF-8. Never fails: the
// one byte that Windows-1251 leaves undefined, 0x98, becomes U+FFFD.
void AppendUtf8(std::string_view text, std::string& out);

// Appends the UTF-16 text `utf16` to `out` in Windows-1251, as
// AppendWindows1251 does UTF-8 text, with the same messages. An unpaired
// surrogate counts as U+FFFD, as the WHATWG encoders (JavaScript's) make it:
// "«�» (U+FFFD) has no Windows-1251 form".
Status AppendWindows1251(std::u16string_view utf16, std::string& out);

// Appends the Windows-1251 text `text` to `out` in UTF-16, which JavaScript
// and Windows take without decoding. Never fails: 0x98 becomes U+FFFD.
void AppendUtf16(std::string_view text, std::u16string& out);

}  // namespace chatmind

#endif  // CHATMIND_WINDOWS1251_HPP_
