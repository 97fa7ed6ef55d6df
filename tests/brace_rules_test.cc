/*
 * Table tests of the brace-rule strategy. Each case asks it for a reply to a sentence over a small
 * mind of brace rules, <IGNORED> words and a <QUESTION> word, sometimes with replies already
 * given, and expects one reply or none. The last test gives each case a one-rule mind and shows
 * that a key's word counts only when a terminator ends the key.
 */
#include "support/strategy_cases.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::StrategyCase;
using test::W;

// Rules of kinds 2, 1 and 1; «ты», «я», «а» ignored, «как» a question word.
MindLists ExampleMind(std::string_view ignored_you) {
  // Marker lines alternate with their entries: three brace keys, each followed by its reply, then
  // an <IGNORED> or <QUESTION> marker before each single word; `ignored_you` supplies the first
  // ignored word, so a test can change how it is stored.
  return test::ListsOf({" {а ты?}", "А что я?", " {я сам.}", "Расскажи о себе.", " {ты.}",
                        "Почему я?", " <IGNORED>", ignored_you, " <IGNORED>", "я", " <IGNORED>",
                        "а", " <QUESTION>", "как"});
}

TEST(MatchBraceRulesTest, Table) {
  const StrategyCase cases[] = {
      {"an ignored word of the key", W("Я устал."), {}, W("Расскажи о себе.")},
      {"the first ignored word is tried first", W("Ты и я."), {}, W("Почему я?")},
      {"a question", W("А ты?"), {}, W("А что я?")},
      {"negation must agree", W("Ты не спишь?"), {}, ""},
      {"no ignored word", W("Музыка играет."), {}, ""},
      {"a given reply is passed over", W("Я устал."), {W("Расскажи о себе.")}, ""},
      {"significant words never match", W("Сам устал."), {}, ""},
      {"the last sentence first", W("Я устал. Ты?"), {}, W("А что я?")},
      {"then the one before", W("Я устал. Ты?"), {W("А что я?")}, W("Расскажи о себе.")},
  };
  // Each row gives a name, the sentence, the replies already given and the reply expected, with ""
  // standing for no reply.
  test::ExpectStrategyReplies(test::kBraceRules, ExampleMind("ты"), cases);
}

TEST(MatchBraceRulesTest, IgnoredWordsAreComparedAsStored) {
  // Stored as «Ты», the first ignored word no longer matches the lowercased «ты» of the text. The
  // rule reached through «я» answers instead of the «Почему я?» that the table's mind gives.
  EXPECT_EQ(test::AskBoth(test::kBraceRules, ExampleMind("Ты"), {}, W("Ты и я.")),
            W("Расскажи о себе."));
}

TEST(MatchBraceRulesTest, AKeyNeedsATerminatorToHaveAWord) {
  const test::SingleRuleCase cases[] = {
      {"a one-word key has no word", W(" {как}"), W("Как дела."), ""},
      {"with a terminator it has one", W(" {как?}"), W("Как дела?"), "r"},
      {"an empty key never answers", " {}", W("Как."), ""},
  };
  test::ExpectSingleRuleReplies(test::kBraceRules, test::MindFile({" <IGNORED>", "как"}), cases);
}

}  // namespace
}  // namespace chatmind
