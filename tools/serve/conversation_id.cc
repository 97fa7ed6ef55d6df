/*
 * Draws, parses and prints 128-bit conversation ids, written as two lowercase hexadecimal digits
 * per byte, high half first.
 */
#include "conversation_id.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace chatmind::serve {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ConversationId ConversationId::Random() {
  ConversationId id;
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop draws
  // into the rest until all 16 are filled, retrying on EINTR.
  while (filled < id.bytes_.size()) {
    const ssize_t got = getrandom(id.bytes_.data() + filled, id.bytes_.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot draw a random id");
    }
    filled += static_cast<std::size_t>(got);
  }
  return id;
}

std::optional<ConversationId> ConversationId::Parse(std::string_view text) {
  ConversationId id;
  // Exactly 32 characters; uppercase digits are rejected, so only the form Text gives parses.
  if (text.size() != id.bytes_.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < id.bytes_.size(); ++i) {
    const int high = DigitValue(text[2 * i]);
    const int low = DigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The digits 'a' and '3' give 10 * 16 + 3 = 163.
    id.bytes_[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return id;
}

std::string ConversationId::Text() const {
  std::string text;
  text.reserve(bytes_.size() * 2);
  for (const unsigned char byte : bytes_) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace chatmind::serve
