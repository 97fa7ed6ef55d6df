#ifndef CHATMIND_TEXT_WORDS_H_
#define CHATMIND_TEXT_WORDS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace chatmind {

// Yields the words of a text one at a time, lowercased, in text order,
// without allocating a string for each. Which bytes make a word is
// IsWordByte's rule (chatmind/mind_format.hpp); a word counts only when a
// separator completes it, and a lone '-' or apostrophe is no word.
class WordScanner {
 public:
  // `text` must outlive the scanner.
  explicit WordScanner(std::string_view text) : text_(text) {}

  // Sets `word` to the next word, valid until the next call, and returns
  // true; returns false when no word is left.
  bool Next(std::string_view& word);

  // Once Next has returned false: the lowercased word bytes at the very end
  // of the text, which no separator completed (not a lone mark); empty when
  // there are none.
  std::string_view Unfinished() const;

 private:
  std::string_view text_;
  std::size_t next_ = 0;
  std::string word_;
};

}  // namespace chatmind

#endif  // CHATMIND_TEXT_WORDS_H_
