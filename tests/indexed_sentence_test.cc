/*
 * Tests the indexed-sentence strategy against small mind lists, through
 * test::ExpectStrategyReplies and test::AskBoth. It covers which shared words make a match and
 * whether negation, question words and sentence kind agree. It also covers which sentence of the
 * input is tried first, skipping replies already given, and what happens to keys without a
 * terminator and to index entries outside the pairs.
 */
#include "support/strategy_cases.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::StrategyCase;
using test::W;

// Index: «Как твои дела 0?», «Привет 0!», «Ты любишь музыку 1?».
MindLists ExampleMind() {
  // After the two key and reply pairs come lists headed by lines that begin with a space. By the
  // table below, «как» makes a sentence a question, and «а» and «у» never count.
  return test::ListsOf({
      "Привет! Как твои дела?",
      "Спасибо, хорошо.",
      "Ты любишь музыку?",
      "Очень люблю.",
      " <QUESTION>",
      "как",
      " <IGNORED>",
      "а",
      " <IGNORED>",
      "у",
  });
}

TEST(MatchIndexedSentenceTest, Table) {
  const std::string kFine = W("Спасибо, хорошо.");
  const std::string kLove = W("Очень люблю.");
  // Each case is a name, the input, the replies already given and the expected reply; an empty
  // expected reply means no answer.
  const StrategyCase cases[] = {
      {"two shared words of the same kind", W("А как дела у тебя?"), {}, kFine},
      {"one significant word is too few", W("Музыку?"), {}, ""},
      {"a repeated word counts twice", W("Музыку, музыку?"), {}, kLove},
      {"the position word counts", W("Ты 1?"), {}, kLove},
      {"negation must agree", W("Ты не любишь музыку?"), {}, ""},
      {"a question word changes the kind", W("Как ты любишь музыку?"), {}, ""},
      {"a statement is no question", W("Ты любишь музыку."), {}, ""},
      {"the last sentence answers first", W("Привет, друг! Ты любишь музыку?"), {}, kLove},
      {"a given reply is passed over", W("Привет, друг! Ты любишь музыку?"), {kLove}, ""},
      {"the earlier sentence is tried next", W("Ты любишь музыку? Как твои дела?"), {kFine}, kLove},
      {"ignored words never count", W("А у дела?"), {}, ""},
      {"capitals are folded on both sides", W("ТЫ ЛЮБИШЬ?"), {}, kLove},
      {"no sentence at all", "?", {}, ""},
  };
  test::ExpectStrategyReplies(test::kIndexedSentence, ExampleMind(), cases);
}

TEST(MatchIndexedSentenceTest, EntriesAnswerInIndexOrder) {
  // Both keys hold the same two words, so the first index entry answers first; once «first» has
  // been given, the second one answers.
  const MindLists lists = test::ListsOf({"red green.", "first", "green red.", "second"});
  EXPECT_EQ(test::AskBoth(test::kIndexedSentence, lists, {}, "green red."), "first");
  EXPECT_EQ(test::AskBoth(test::kIndexedSentence, lists, {"first"}, "green red."), "second");
}

TEST(MatchIndexedSentenceTest, KeysWithoutTerminatorAreNotIndexed) {
  EXPECT_EQ(test::AskBoth(test::kIndexedSentence, test::ListsOf({"red green", "reply"}), {},
                          "red green."),
            "");
}

TEST(MatchIndexedSentenceTest, PositionOutsideThePairsAnswersNothing) {
  MindLists lists;
  lists[ListName::kPhraseKeys] = {"a b.", "c d."};
  lists[ListName::kPhraseReplies] = {"ab", "cd"};
  // The third number of each entry is taken as the pair's position. Positions 2 and SIZE_MAX lie
  // outside the two pairs and are passed over, so the entry at position 0 answers «ab».
  lists.SentenceIndex() = {{0, 4, 2}, {0, 4, SIZE_MAX}, {0, 4, 0}};
  EXPECT_EQ(test::AskBoth(test::kIndexedSentence, lists, {}, "a b."), "ab");
}

}  // namespace
}  // namespace chatmind
