/*
 * Checks the parenthesized-key strategy on a small mind, in which each case gives the user's
 * words, the replies already given and the expected reply, with an empty string for no reply. A
 * second table runs single rules whose keys lack a final terminator.
 */
#include "support/strategy_cases.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::StrategyCase;
using test::W;

// Rules of kinds 2, 2, -2 and 1, «как» a question word.
MindLists ExampleMind() {
  // Entries pair each key with the reply after it, and their order matters: once the first rule's
  // reply is given, the second rule answers the same question, because it needs only музыку.
  return test::ListsOf({
      " (любишь музыку?)",
      "Люблю, конечно.",
      " (музыку?)",
      "Какую музыку?",
      " (не любишь?)",
      "Почему не люблю?",
      " (.)",
      "Понятно.",
      " <QUESTION>",
      "как",
  });
}

TEST(MatchParenRulesTest, Table) {
  // Trace for «Музыку? Любишь?»: the first rule fails because its two key words are in different
  // sentences, so the reply is «Какую музыку?». «Музыкой» fails because it is a different whole
  // word.
  const StrategyCase cases[] = {
      {"all key words, any order", W("А ты музыку любишь?"), {}, W("Люблю, конечно.")},
      {"a given reply is passed over",
       W("А ты музыку любишь?"),
       {W("Люблю, конечно.")},
       W("Какую музыку?")},
      {"negation must agree", W("Ты не любишь музыку?"), {}, W("Почему не люблю?")},
      {"a question word changes the kind", W("Как ты любишь музыку?"), {}, ""},
      {"a key without words answers its kind", W("Я иду домой."), {}, W("Понятно.")},
      {"! ends a statement too", W("Я иду домой!"), {}, W("Понятно.")},
      {"a negated statement is another kind", W("Я не иду домой."), {}, ""},
      {"key words must share one sentence", W("Музыку? Любишь?"), {}, W("Какую музыку?")},
      {"whole words only", W("Музыкой любишь?"), {}, ""},
      {"every rule given", W("Музыку?"), {W("Какую музыку?")}, ""},
  };
  test::ExpectStrategyReplies(test::kParenRules, ExampleMind(), cases);
}

// Keys that surprise mind authors: without a final terminator a key loses
// its last word and is a statement.
TEST(MatchParenRulesTest, KeysWithoutTerminator) {
  // Trace: « (любишь музыку)» drops музыку, so it answers any statement that holds любишь. «Любишь
  // кино.» gets a reply and «Музыку.» does not.
  const test::SingleRuleCase cases[] = {
      {"a one-word key has no word", W(" (погода)"), W("Я иду домой."), "r"},
      {"...but still no negated statement", W(" (погода)"), W("Погода не та."), ""},
      {"...and no question", W(" (погода)"), W("Погода?"), ""},
      {"two words keep the first", W(" (любишь музыку)"), W("Любишь кино."), "r"},
      {"...which must be there", W(" (любишь музыку)"), W("Музыку."), ""},
      {"an empty key answers statements", " ()", W("Что угодно."), "r"},
      {"a lone ? answers plain questions", " (?)", W("Что угодно?"), "r"},
      {"the key's не makes it negated", W(" (не.)"), W("Я не знаю."), "r"},
  };
  test::ExpectSingleRuleReplies(test::kParenRules, "", cases);
}

}  // namespace
}  // namespace chatmind
