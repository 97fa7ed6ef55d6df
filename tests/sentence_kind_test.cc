/*
 * Checks sentence classification two ways that must agree. One is the reference ClassifySentence,
 * which also appends the words it reads to a list. The other is a Vocabulary given the case's
 * question words through a MindLists, whose AddWords result reports a kind. A second test shows
 * that words already in the list before the call do not change the kind.
 */
#include "text/sentence_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/mind_lists.h"
#include "index/vocabulary.h"
#include "reference/plain_text.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using reference::StringList;
using test::W;

// Short names for the six kinds, so that each table row fits.
constexpr SentenceKind kStatement = SentenceKind::kStatement;
constexpr SentenceKind kQuestion = SentenceKind::kQuestion;
constexpr SentenceKind kWithWord = SentenceKind::kQuestionWithQuestionWord;
constexpr SentenceKind kNegStatement = SentenceKind::kNegatedStatement;
constexpr SentenceKind kNegQuestion = SentenceKind::kNegatedQuestion;
constexpr SentenceKind kNegWithWord = SentenceKind::kNegatedQuestionWithQuestionWord;

// Each case through the reference engine's classification and through the
// shipped vocabulary, which must agree.
TEST(SentenceKindTest, Table) {
  // Each row holds the text, the question words given to both classifiers, the kind both must
  // report, and the words the reference appends to an empty list. Those words come out lowercased
  // and without punctuation: W("Я НЕ знаю.") gives я, не, знаю, and W("Всё?") gives вс.
  const struct {
    const char* name;
    std::string text;
    TextList question_words;
    SentenceKind kind;
    StringList words;
  } cases[] = {
      {"statement", W("Ты знаешь."), {W("кто")}, kStatement, {W("ты"), W("знаешь")}},
      {"question", W("Ты знаешь?"), {W("кто")}, kQuestion, {W("ты"), W("знаешь")}},
      {"question word", W("Кто ты?"), {W("кто")}, kWithWord, {W("кто"), W("ты")}},
      {"negated question",
       W("Ты не знаешь?"),
       {W("кто")},
       kNegQuestion,
       {W("ты"), W("не"), W("знаешь")}},
      {"negated, capitals", W("Я НЕ знаю."), {}, kNegStatement, {W("я"), W("не"), W("знаю")}},
      {"negated question word",
       W("Ты не знаешь, кто это?"),
       {W("кто")},
       kNegWithWord,
       {W("ты"), W("не"), W("знаешь"), W("кто"), W("это")}},
      {"a question word in a statement",
       W("Кто это."),
       {W("кто")},
       kStatement,
       {W("кто"), W("это")}},
      {"question words are compared as stored",
       W("Как дела?"),
       {W("Как")},
       kQuestion,
       {W("как"), W("дела")}},
      {"a stored ё never matches", W("Всё?"), {W("всё")}, kQuestion, {W("вс")}},
      {"only the whole word не negates", W("Нет."), {}, kStatement, {W("нет")}},
      {"не-а is another word", W("Не-а."), {}, kStatement, {W("не-а")}},
      {"only the last byte makes a question",
       W("Что? Да."),
       {W("что")},
       kStatement,
       {W("что"), W("да")}},
      {"a space after ? makes a statement", "a? ", {}, kStatement, {"a"}},
      {"an index entry is a question",
       W("Как дела 12?"),
       {},
       kQuestion,
       {W("как"), W("дела"), "12"}},
      {"a digit word can be a question word",
       W("Как дела 12?"),
       {"12"},
       kWithWord,
       {W("как"), W("дела"), "12"}},
      {"a lost last word cannot negate", W("да не"), {}, kStatement, {W("да")}},
      {"empty text", "", {W("как")}, kStatement, {}},
      {"a lone ?", "?", {}, kQuestion, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringList words;
    EXPECT_EQ(reference::ClassifySentence(c.text, c.question_words, words), c.kind);
    EXPECT_EQ(words, c.words);
    MindLists lists;
    lists[ListName::kQuestionWords] = c.question_words;
    Vocabulary vocabulary;
    // The question words reach the vocabulary only through Update, so it runs before AddWords.
    // Only the kind is compared here; the ids that AddWords fills are not checked.
    vocabulary.Update(lists);
    std::vector<std::uint32_t> ids;
    EXPECT_EQ(vocabulary.AddWords(c.text, ids).Kind(), c.kind) << "the shipped vocabulary";
  }
}

TEST(SentenceKindTest, WordsAlreadyInTheListDoNotCount) {
  StringList words = {W("не"), W("как")};
  // The list already holds не and как, yet Да? is a plain question, not negated and without a
  // question word: only words read from this text decide the kind, and да is appended after the
  // old words.
  EXPECT_EQ(reference::ClassifySentence(W("Да?"), {W("как")}, words), kQuestion);
  EXPECT_EQ(words, (StringList{W("не"), W("как"), W("да")}));
}

}  // namespace
}  // namespace chatmind
