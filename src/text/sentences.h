#ifndef CHATMIND_TEXT_SENTENCES_H_
#define CHATMIND_TEXT_SENTENCES_H_

#include <string_view>

namespace chatmind {

// '.', '?' and '!' end a sentence; no other byte does.
constexpr bool IsSentenceTerminator(char c) { return c == '.' || c == '?' || c == '!'; }

// Yields the sentences of a text one at a time, the text's last sentence
// first, as views into the text, without storing them: a text may hold
// millions. A sentence ends at a terminator, loses its leading spaces (0x20
// only) and counts only when it is at least 2 bytes long; bytes after the
// last terminator belong to no sentence.
class SentenceScanner {
 public:
  // `text` must outlive the scanner.
  explicit SentenceScanner(std::string_view text);

  // Sets `sentence` to the next sentence and returns true; returns false
  // when no sentence is left.
  bool Next(std::string_view& sentence);

 private:
  // The part of the text not yet scanned; it ends at a terminator.
  std::string_view rest_;
};

}  // namespace chatmind

#endif  // CHATMIND_TEXT_SENTENCES_H_
