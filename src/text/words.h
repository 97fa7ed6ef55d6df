#ifndef CHATMIND_TEXT_WORDS_H_
#define CHATMIND_TEXT_WORDS_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/word_bytes.h"

namespace chatmind {

namespace words_internal {

constexpr std::array<unsigned char, 256> MakeLowercaseTable() {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(i);
  for (std::size_t i = 0x41; i <= 0x5A; ++i) table[i] = static_cast<unsigned char>(i + 0x20);
  for (std::size_t i = 0xC0; i <= 0xDF; ++i) table[i] = static_cast<unsigned char>(i + 0x20);
  // Ё and the capitals of the other Cyrillic alphabets in the code page,
  // which do not lie at a fixed distance from their small letters.
  constexpr unsigned char kPairs[][2] = {{0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A},
                                         {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
                                         {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xAA, 0xBA},
                                         {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}

inline constexpr std::array<unsigned char, 256> kLowercase = MakeLowercaseTable();

}  // namespace words_internal

// The most words `text` can hold: each takes a byte, and a separator
// stands between two.
constexpr std::size_t MostWords(std::string_view text) { return (text.size() + 1) / 2; }

// The Windows-1251 lower-case letter of `c` when `c` is an upper-case
// letter (Latin A-Z, Cyrillic А-Я and Ё, and the further Cyrillic capitals
// of the code page), otherwise `c` itself. A fixed table: no locale plays a
// part.
constexpr char LowercaseByte(char c) {
  return static_cast<char>(words_internal::kLowercase[static_cast<unsigned char>(c)]);
}

// Whether the lowercased byte `c` belongs to a word: Cyrillic а-я, Latin
// a-z, digits, '-' and the apostrophe. Every other byte, 'ё' among them,
// separates words.
constexpr bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xE0 || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '\'';
}

// The words of a text, as the engine compares them.
struct TextWords {
  // The words, lowercased, in text order. A word is a run of word bytes
  // that a separator completes; a lone '-' or apostrophe is none.
  std::vector<std::string> words;
  // The run of word bytes at the very end of the text, which no separator
  // completes, lowercased; empty when there is none. The engine's
  // strategies never see it as a word.
  std::string unfinished;
};

TextWords SplitWords(std::string_view text);

// A word of one to eight bytes, none of them NUL, as one number: its first
// byte in the lowest eight bits and zeros above its last, so that a table
// of words can tell such a word from every other in one comparison. 0 for
// any other text.
std::uint64_t PackWord(std::string_view word);

// Yields the words of a text one at a time, lowercased, in text order,
// without allocating a string for each. Which bytes make a word is
// IsWordByte's rule; a word counts only when a separator completes it, and
// a lone '-' or apostrophe is no word. The text is classified up to 64
// bytes at a time, so that a word costs a few bit operations rather than a
// branch on each of its bytes.
class WordScanner {
 public:
  // `text` must outlive the scanner.
  explicit WordScanner(std::string_view text) : text_(text) {
    if (!text_.empty()) Classify();
  }

  // Sets `word` to the next word, valid until the next call, and returns
  // true; returns false when no word is left.
  bool Next(std::string_view& word) {
    for (;;) {
      if (left_.word != 0) {
        // The first run of word bytes left in the block, at [first, last).
        const int first = std::countr_zero(left_.word);
        const auto last =
            static_cast<std::size_t>(first + std::countr_zero(~(left_.word >> first)));
        if (last < block_size_) {
          left_.word &= ~std::uint64_t{0} << last;
          word_start_ = block_ + static_cast<std::size_t>(first);
          word_size_ = last - static_cast<std::size_t>(first);
          const char* const at = text_.data() + word_start_;
          if (word_size_ == 1 && (*at == '-' || *at == '\'')) continue;
          const std::uint64_t capitals =
              (left_.capital >> first) & ((std::uint64_t{1} << word_size_) - 1);
          word = capitals != 0 ? Lowered() : std::string_view(at, word_size_);
          return true;
        }
      }
      switch (Step(word)) {
        case Stepped::kWord:
          return true;
        case Stepped::kEnd:
          return false;
        case Stepped::kOn:
          break;
      }
    }
  }

  // PackWord of the word that Next gave last, without reading it again.
  std::uint64_t Packed() const {
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes from the word on, when the text holds them, and the
      // word's bytes cut out of them: every word byte is lowered by setting
      // bit 5.
      if (word_size_ - 1 < 8 && word_start_ + 8 <= text_.size()) {
        std::uint64_t bytes;
        std::memcpy(&bytes, text_.data() + word_start_, 8);
        return (bytes | 0x2020202020202020u) & (~std::uint64_t{0} >> (64 - 8 * word_size_));
      }
    }
    return PackedNearEnd();
  }

  // Once Next has returned false: the lowercased word bytes at the very end
  // of the text, which no separator completed (not a lone mark); empty when
  // there are none.
  std::string_view Unfinished() const;

 private:
  enum class Stepped { kWord, kEnd, kOn };
  // What Next does where a block has no word left, or its first word runs
  // on past it: classifies the next block, or follows the word byte by byte
  // and gives it.
  Stepped Step(std::string_view& word);
  // Packed, for a word within eight bytes of the text's end, or on a
  // processor that stores numbers the other way round.
  std::uint64_t PackedNearEnd() const;
  // Classifies the block that starts at `block_`.
  void Classify();
  // The word given last, lowercased into `short_word_` or `word_`.
  std::string_view Lowered();

  std::string_view text_;
  // The block of text classified last, and its word bytes not yet given and
  // its capitals, bit i for byte block_ + i.
  std::size_t block_ = 0;
  std::size_t block_size_ = 0;
  WordBytes left_;
  // The word given last, as it stands in the text.
  std::size_t word_start_ = 0;
  std::size_t word_size_ = 0;
  // Where Next lowers a word: one of up to eight bytes, and any longer one
  // or the unfinished bytes at the end.
  char short_word_[8] = {};
  std::string word_;
};

}  // namespace chatmind

#endif  // CHATMIND_TEXT_WORDS_H_
