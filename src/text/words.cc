#include "text/words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace chatmind {
namespace {

// For each byte, its lowercased form when that is a word byte, else 0 (no
// word byte): one look-up tells both.
constexpr std::array<char, 256> MakeWordBytes() {
  std::array<char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const char lower = LowercaseByte(static_cast<char>(i));
    table[i] = IsWordByte(lower) ? lower : '\0';
  }
  return table;
}

constexpr std::array<char, 256> kWordBytes = MakeWordBytes();

char WordByte(char c) { return kWordBytes[static_cast<unsigned char>(c)]; }

bool IsLoneMark(std::string_view word) {
  return word.size() == 1 && (word[0] == '-' || word[0] == '\'');
}

}  // namespace

std::uint64_t PackWord(std::string_view word) {
  if (word.empty() || word.size() > 8) return 0;
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\0') return 0;
    packed |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  }
  return packed;
}

WordScanner::Stepped WordScanner::Step(std::string_view& word) {
  if (left_.word == 0) {
    block_ += block_size_;
    if (block_ >= text_.size()) {
      word_.clear();
      return Stepped::kEnd;
    }
    Classify();
    return Stepped::kOn;
  }
  // The first word runs on past the block: rare enough to follow byte by
  // byte. The next block starts at the byte after it.
  const std::size_t start = block_ + static_cast<std::size_t>(std::countr_zero(left_.word));
  std::size_t end = block_ + block_size_;
  while (end < text_.size() && WordByte(text_[end]) != '\0') ++end;
  block_ = end;
  block_size_ = 0;
  left_.word = 0;
  const std::string_view found = text_.substr(start, end - start);
  if (end == text_.size()) {
    // No separator completes it: not a word, but what Unfinished tells.
    word_.clear();
    for (const char c : found) word_.push_back(WordByte(c));
    return Stepped::kEnd;
  }
  if (IsLoneMark(found)) return Stepped::kOn;
  word_start_ = start;
  word_size_ = found.size();
  word = Lowered();
  return Stepped::kWord;
}

std::uint64_t WordScanner::PackedNearEnd() const {
  if (word_size_ == 0 || word_size_ > 8) return 0;
  const char* const text = text_.data();
  if constexpr (std::endian::native == std::endian::little) {
    // The last eight bytes of the text, when it has them, rather than a
    // copy of a length that varies.
    if (text_.size() >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, text + text_.size() - 8, 8);
      bytes >>= 8 * (word_start_ + 8 - text_.size());
      return (bytes | 0x2020202020202020u) & (~std::uint64_t{0} >> (64 - 8 * word_size_));
    }
  }
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < word_size_; ++i) {
    packed |= std::uint64_t{static_cast<unsigned char>(WordByte(text[word_start_ + i]))} << (8 * i);
  }
  return packed;
}

std::string_view WordScanner::Unfinished() const {
  return IsLoneMark(word_) ? std::string_view() : std::string_view(word_);
}

void WordScanner::Classify() {
  block_size_ = std::min(kWordBytesBlock, text_.size() - block_);
  left_ = FindWordBytes(text_.data() + block_, block_size_);
}

std::string_view WordScanner::Lowered() {
  if constexpr (std::endian::native == std::endian::little) {
    // A short word is lowered already in its packed form, whose bytes lie
    // in text order.
    if (word_size_ <= 8) {
      const std::uint64_t packed = Packed();
      std::memcpy(short_word_, &packed, 8);
      return std::string_view(short_word_, word_size_);
    }
  }
  word_.clear();
  for (const char c : text_.substr(word_start_, word_size_)) word_.push_back(WordByte(c));
  return word_;
}

TextWords SplitWords(std::string_view text) {
  TextWords split;
  WordScanner scanner(text);
  std::string_view word;
  while (scanner.Next(word)) split.words.emplace_back(word);
  split.unfinished = scanner.Unfinished();
  return split;
}

}  // namespace chatmind
