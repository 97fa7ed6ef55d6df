#ifndef CHATMIND_TEXT_WORD_BYTES_H_
#define CHATMIND_TEXT_WORD_BYTES_H_

#include <cstddef>
#include <cstdint>

namespace chatmind {

// The most bytes that one call below classifies.
inline constexpr std::size_t kWordBytesBlock = 64;

// Which bytes of a block belong to words (IsWordByte of their lowercased
// form), and which of those are capital letters; bit i stands for byte i.
// A word byte's lowercased form is the byte with 0x20 set.
struct WordBytes {
  std::uint64_t word = 0;
  std::uint64_t capital = 0;

  friend bool operator==(const WordBytes&, const WordBytes&) = default;
};

// Classifies the `size` bytes at `bytes`, at most kWordBytesBlock, with
// SSE2 where the build has it, sixteen at a time, and as
// FindWordBytesPortable does elsewhere; both give the same result.
WordBytes FindWordBytes(const char* bytes, std::size_t size);

// Classifies the bytes one at a time in plain C++, on any processor.
WordBytes FindWordBytesPortable(const char* bytes, std::size_t size);

}  // namespace chatmind

#endif  // CHATMIND_TEXT_WORD_BYTES_H_
