#ifndef CHATMIND_TOOLS_SERVE_CONVERSATION_ID_H_
#define CHATMIND_TOOLS_SERVE_CONVERSATION_ID_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace chatmind::serve {

// A conversation's name in URLs: 128 random bits, so that holding one id
// says nothing about any other.
class ConversationId {
 public:
  // A fresh id from the system's cryptographic random source.
  static ConversationId Random();
  // The id that Text() gave, or nothing for any other text.
  static std::optional<ConversationId> Parse(std::string_view text);

  // 32 lowercase hexadecimal digits.
  std::string Text() const;

  // Two words, not a call to memcmp: every lookup of a conversation compares.
  friend bool operator==(const ConversationId& a, const ConversationId& b) {
    std::uint64_t x[2];
    std::uint64_t y[2];
    std::memcpy(x, a.bytes_.data(), sizeof x);
    std::memcpy(y, b.bytes_.data(), sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }

  struct Hash {
    // The bits are random already, so any 64 of them are a good hash.
    std::size_t operator()(const ConversationId& id) const noexcept {
      std::uint64_t word;
      std::memcpy(&word, id.bytes_.data(), sizeof word);
      return static_cast<std::size_t>(word);
    }
  };

 private:
  std::array<unsigned char, 16> bytes_{};
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_CONVERSATION_ID_H_
