#ifndef CHATMIND_C_TEXT_H_
#define CHATMIND_C_TEXT_H_

#include <string>
#include <string_view>

#include "chatmind/chatmind_c.h"

// Text between a C host's encoding and the engine's Windows-1251.
namespace chatmind::c_interface {

// `encoding` when it is one that chatmind_encoding names; throws an invalid
// argument failure otherwise.
chatmind_encoding CheckedEncoding(int encoding);

// The engine's bytes for the host's zero-terminated `text`: the text itself
// in Windows-1251, otherwise converted into `buffer`. Throws an encoding
// failure that names what Windows-1251 cannot carry.
std::string_view ToEngine(const char* text, chatmind_encoding encoding, std::string& buffer);

// Replaces `out` with the engine's `text` in the host's encoding.
void ToHost(std::string&& text, chatmind_encoding encoding, std::string& out);

// The engine's bytes for the host's zero-terminated UTF-16 `text`,
// converted into `buffer`. Throws an encoding failure as ToEngine does.
std::string_view ToEngine(const char16_t* text, std::string& buffer);

// Replaces `out` with the engine's `text` in UTF-16.
void ToHost(std::string_view text, std::u16string& out);

}  // namespace chatmind::c_interface

#endif  // CHATMIND_C_TEXT_H_
