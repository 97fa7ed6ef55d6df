#include "text/words.h"

#include "chatmind/mind_format.hpp"

namespace chatmind {
namespace {

bool IsLoneMark(std::string_view word) {
  return word.size() == 1 && (word[0] == '-' || word[0] == '\'');
}

}  // namespace

bool WordScanner::Next(std::string_view& word) {
  word_.clear();
  while (next_ < text_.size()) {
    const char c = LowercaseByte(text_[next_++]);
    if (IsWordByte(c)) {
      word_.push_back(c);
      continue;
    }
    if (!word_.empty() && !IsLoneMark(word_)) {
      word = word_;
      return true;
    }
    word_.clear();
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
