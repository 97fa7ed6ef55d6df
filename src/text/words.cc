#include "text/words.h"

#include <array>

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

bool WordScanner::Next(std::string_view& word) {
  word_.clear();
  const std::size_t size = text_.size();
  while (next_ < size) {
    while (next_ < size && WordByte(text_[next_]) == '\0') ++next_;
    const std::size_t start = next_;
    // Most words are lowercase already and are handed out where they stand.
    bool lowered = false;
    for (; next_ < size; ++next_) {
      const char c = WordByte(text_[next_]);
      if (c == '\0') break;
      lowered = lowered || c != text_[next_];
    }
    const std::string_view found = text_.substr(start, next_ - start);
    if (next_ == size) {
      // No separator completes it: not a word, but what Unfinished tells.
      for (const char c : found) word_.push_back(WordByte(c));
      return false;
    }
    ++next_;
    if (IsLoneMark(found)) continue;
    if (!lowered) {
      word = found;
      return true;
    }
    for (const char c : found) word_.push_back(WordByte(c));
    word = word_;
    return true;
  }
  return false;
}

std::string_view WordScanner::Unfinished() const {
  return IsLoneMark(word_) ? std::string_view() : std::string_view(word_);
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
