#ifndef CHATMIND_TEXT_SENTENCE_KIND_H_
#define CHATMIND_TEXT_SENTENCE_KIND_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chatmind {

// What a sentence is, for the strategies that compare sentences by words:
// only sentences of equal kind are compared. A negated kind is the plain
// kind with its sign turned. One byte: an index keeps the kind of each of
// millions of entries.
enum class SentenceKind : std::int8_t {
  kStatement = 1,                 // the text does not end in '?'
  kQuestion = 2,                  // ends in '?', holds no question word
  kQuestionWithQuestionWord = 3,  // ends in '?', holds a question word
  kNegatedStatement = -1,         // each of the above holding the word "не"
  kNegatedQuestion = -2,
  kNegatedQuestionWithQuestionWord = -3,
};

// Room for every kind in a table indexed by SentenceKindIndex (-3 to 3,
// 0 unused).
inline constexpr std::size_t kSentenceKinds = 7;
constexpr std::size_t SentenceKindIndex(SentenceKind kind) {
  return static_cast<std::size_t>(static_cast<int>(kind) + 3);
}

// "не", the word that makes a sentence negated.
inline constexpr std::string_view kNegationWord = "\xED\xE5";

// The one place that says how a sentence's kind follows from what it holds:
// a question when its last byte is '?', with a question word when one of
// its words is a question word, and negated when one of its words is «не».
// The caller reads the words and says what it finds.
class SentenceKindFinder {
 public:
  // `sentence` is the text whose words the caller reads.
  explicit SentenceKindFinder(std::string_view sentence)
      : question_(!sentence.empty() && sentence.back() == '?') {}

  void SawQuestionWord() { question_word_ = true; }
  void SawNegation() { negated_ = true; }

  SentenceKind Kind() const {
    const int kind = !question_ ? 1 : question_word_ ? 3 : 2;
    return static_cast<SentenceKind>(negated_ ? -kind : kind);
  }

 private:
  bool question_;
  bool question_word_ = false;
  bool negated_ = false;
};

}  // namespace chatmind

#endif  // CHATMIND_TEXT_SENTENCE_KIND_H_
