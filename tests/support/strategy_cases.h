#ifndef CHATMIND_TESTS_SUPPORT_STRATEGY_CASES_H_
#define CHATMIND_TESTS_SUPPORT_STRATEGY_CASES_H_

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "format/mind_lists.h"
#include "format/mind_reader.h"
#include "mind/knowledge.h"
#include "reference/brace_rules.h"
#include "reference/indexed_sentence.h"
#include "reference/paren_rules.h"
#include "reference/plain_lookups.h"
#include "reply/matcher.h"
#include "reply/reply_history.h"

namespace chatmind::test {

using reference::StringList;

// One strategy, as the shipped matcher and the reference engine each have
// it.
struct Strategy {
  std::string (Matcher::*shipped)(std::string_view, ReplyExplanation*) const;
  std::string (*reference)(const MindLists&, const StringList&, std::string_view);
};

inline constexpr Strategy kExactPhrase{&Matcher::ExactPhrase, &reference::MatchExactPhrase};
inline constexpr Strategy kIndexedSentence{&Matcher::IndexedSentence,
                                           &reference::MatchIndexedSentence};
inline constexpr Strategy kParenRules{&Matcher::ParenRule, &reference::MatchParenRules};
inline constexpr Strategy kBraceRules{&Matcher::BraceRule, &reference::MatchBraceRules};

// Asks `strategy` about `text` of the shipped matcher, over knowledge made
// of `lists`, and of the reference engine, over `lists` themselves, both
// with `history` given; expects them to agree, and returns the reference
// engine's reply.
inline std::string AskBoth(const Strategy& strategy, const MindLists& lists,
                           const StringList& history, std::string_view text) {
  Knowledge knowledge;
  knowledge.Append(MindLists(lists));
  ReplyHistory shipped_history;
  for (const std::string& reply : history) shipped_history.Add(reply);
  std::string reply = strategy.reference(lists, history, text);
  ReplyExplanation explanation;
  EXPECT_EQ((Matcher(knowledge, shipped_history).*strategy.shipped)(text, &explanation), reply)
      << "the shipped matcher differs";
  return reply;
}

// One call of a strategy: the normalized text, what the history holds, and
// the reply expected ("" when the strategy must not answer).
struct StrategyCase {
  const char* name;
  std::string text;
  StringList history;
  std::string reply;
};

// Asks `strategy` each case over `lists` with the case's history.
inline void ExpectStrategyReplies(const Strategy& strategy, const MindLists& lists,
                                  std::span<const StrategyCase> cases) {
  for (const StrategyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AskBoth(strategy, lists, c.history, c.text), c.reply);
  }
}

// One rule alone: its key line (reply "r"), a normalized text, and "r" when
// the rule must answer the text, "" otherwise.
struct SingleRuleCase {
  const char* name;
  std::string key_line;
  std::string text;
  std::string reply;
};

// Asks `strategy` each case over a mind of the case's rule followed by the
// records of `more_content`.
inline void ExpectSingleRuleReplies(const Strategy& strategy, std::string_view more_content,
                                    std::span<const SingleRuleCase> cases) {
  for (const SingleRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MindLists lists = ReadMindContent(c.key_line + "\r\nr\r\n" + std::string(more_content));
    EXPECT_EQ(AskBoth(strategy, lists, {}, c.text), c.reply);
  }
}

}  // namespace chatmind::test

#endif  // CHATMIND_TESTS_SUPPORT_STRATEGY_CASES_H_
