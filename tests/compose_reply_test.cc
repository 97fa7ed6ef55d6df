/*
 * Exercises ComposeReply, which answers a line from a Knowledge's lists and a ReplyHistory, gives
 * a fallback when nothing matches, and learns the pair of the previous reply and the new line. The
 * fixture keeps one Knowledge, one history and ReplyRules whose fallback is read through a lambda
 * from fallback_ on each call, so a test may set fallback_ after construction. The tests cover the
 * order in which strategies answer, how given replies are skipped, how a line is normalized before
 * it is learned, and which pairs a LearningPolicy lets through; Matcher is also tested directly.
 */
#include "reply/compose_reply.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "reply/matcher.h"
#include "support/strategy_cases.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using test::Pairs;
using test::W;

const std::string kNotUnderstood = W("Не понял.");

// Copies each view into a std::string so the result compares as a plain vector and no longer
// depends on the history's storage.
std::vector<std::string> Replies(const ReplyHistory& history) {
  const std::vector<std::string_view> replies = history.Replies();
  return {replies.begin(), replies.end()};
}

class ComposeReplyTest : public ::testing::Test {
 protected:
  void Load(std::initializer_list<std::string_view> lines) {
    knowledge_.Append(test::ListsOf(lines));
  }
  std::string Reply(std::string_view text) {
    // nullptr asks for no ReplyExplanation; the policy table below passes one to read whether a
    // pair was learned.
    return ComposeReply(knowledge_, history_, text, rules_, nullptr);
  }
  Pairs Learned() const { return test::Copies(knowledge_.LearnedSince(0)); }

  Knowledge knowledge_;
  ReplyHistory history_;
  std::string fallback_;  // what the settings file holds; empty: the default
  // The lambda captures this, so the fallback is read from fallback_ when a reply is composed;
  // fallback_ is declared before rules_, so it exists when rules_ is built.
  ReplyRules rules_{[this] { return fallback_; }, LearningPolicy()};
};

TEST_F(ComposeReplyTest, DefaultFallbackIsNotUnderstood) {
  EXPECT_EQ(kDefaultFallbackReply, kNotUnderstood);
  EXPECT_EQ(Reply(W("Привет")), kNotUnderstood);
  EXPECT_EQ(Replies(history_), std::vector<std::string>{kNotUnderstood});
  EXPECT_EQ(history_.LastReply(), kNotUnderstood);
}

TEST_F(ComposeReplyTest, SpacesOnlyGetEmptyReplyAndChangeNothing) {
  history_.Add("x");
  // Although a previous reply exists, a line of spaces learns nothing and adds nothing to the
  // history.
  EXPECT_EQ(Reply("   "), "");
  EXPECT_EQ(history_.LastReply(), "x");
  EXPECT_EQ(Replies(history_), std::vector<std::string>{"x"});
  EXPECT_TRUE(Learned().empty());
}

// Each case has one previous reply, so the call learns (prev, line) and exposes the normalized
// line: leading spaces go, and a ? is appended unless the line already ends in ., ! or ?, so ""
// becomes "?" and "Hi " keeps its trailing space before the ?.
TEST(ComposeReplyNormalizationTest, Table) {
  const struct {
    const char* name;
    std::string text;
    std::string normalized;
  } cases[] = {
      {"empty text becomes ?", "", "?"},
      {"leading spaces go, ? is appended", W("  Привет"), W("Привет?")},
      {"a final dot stays", W("Привет."), W("Привет.")},
      {"a final ! stays", "Hi!", "Hi!"},
      {"trailing spaces stay", W("Привет "), W("Привет ?")},
      {"a tab is no space", "\tHi", "\tHi?"},
  };
  for (const auto& c : cases) {
    Knowledge knowledge;
    ReplyHistory history;
    history.Add("prev");
    // A fresh Knowledge and history per case keep one case's learned pair from counting as a
    // duplicate in the next.
    ComposeReply(knowledge, history, c.text, ReplyRules(), nullptr);
    EXPECT_EQ(test::Copies(knowledge.LearnedSince(0)), (Pairs{{"prev", c.normalized}})) << c.name;
  }
}

TEST_F(ComposeReplyTest, LearnsEachPairOnceFromTheSecondCallOn) {
  EXPECT_EQ(Reply("a"), kNotUnderstood);
  EXPECT_TRUE(Learned().empty()) << "the first call has no previous reply";
  Reply(W("Как дела?"));
  // Both calls follow the fallback reply, so both would learn the same pair; the second is dropped
  // as a duplicate.
  Reply(W("Как дела?"));
  EXPECT_EQ(Learned(), (Pairs{{kNotUnderstood, W("Как дела?")}}));
  // The learned key is the fallback text itself, so sending that text is answered by the learned
  // reply.
  EXPECT_EQ(Reply(kNotUnderstood), W("Как дела?")) << "the learned pair answers";
}

TEST_F(ComposeReplyTest, ALoadedPairIsNotLearnedAgain) {
  Load({"Не понял.", "Как дела?"});
  Reply("a");
  Reply(W("Как дела?"));
  EXPECT_TRUE(Learned().empty());
}

TEST_F(ComposeReplyTest, ConfiguredFallbackAndItsRepetition) {
  fallback_ = W("Повторите.");
  EXPECT_EQ(Reply("a"), W("Повторите."));
  EXPECT_EQ(Reply("b"), W("Повторите.")) << "the fallback may repeat";
  // A fallback leaves the history holding only itself, so giving it twice still leaves one entry.
  EXPECT_EQ(Replies(history_), std::vector<std::string>{W("Повторите.")});
}

TEST_F(ComposeReplyTest, HistoryCycleThroughStockPhrases) {
  // Lines go in pairs of key and reply; the keys <ESCAPE> and <INITIAL>, with a leading space,
  // hold stock phrases.
  Load({" <ESCAPE>", "A", " <ESCAPE>", "B", " <INITIAL>", "I", " <INITIAL>", "A"});
  const char* expected[] = {"A", "B", "I", "\xCD\xE5 \xEF\xEE\xED\xFF\xEB.", "A", "B"};
  // Escape phrases A and B come first, then the initial phrase I, since the initial A is already
  // given; after the fourth reply, A and B are given again.
  for (const char* reply : expected) EXPECT_EQ(Reply("x"), reply);
}

// A conversation remembers how many stock phrases at the head of a list it
// has given, so as not to walk them on every reply; that must not outlive
// the lists or the history it was learned from.
TEST_F(ComposeReplyTest, GivenStockPhrasesAreWalkedAgainWhenListsOrHistoryChange) {
  Load({" <ESCAPE>", "A", " <ESCAPE>", "B", " <ESCAPE>", "C"});
  EXPECT_EQ(Reply("x"), "A");
  EXPECT_EQ(Reply("x"), "B");
  knowledge_.Clear();
  // N now stands ahead of the phrases already given, so a remembered count of given head phrases
  // would skip it unless changing the lists resets that count.
  Load({" <ESCAPE>", "N", " <ESCAPE>", "A", " <ESCAPE>", "B", " <ESCAPE>", "C"});
  EXPECT_EQ(Reply("x"), "N") << "a phrase now comes before the given ones";
  // A and B are still in the history, so after N the next unused phrase is C.
  EXPECT_EQ(Reply("x"), "C");
  const ReplyHistory fresh;
  // Assigning another history, even an empty one, makes the walk start again at the head of the
  // list.
  history_ = fresh;
  EXPECT_EQ(Reply("x"), "N") << "another history was assigned";
}

// One line that every strategy can answer: each gives way to the next once
// its reply has been given.
TEST_F(ComposeReplyTest, StrategiesAnswerInTheirOrder) {
  Load({"x y z?", "index", "x y i?", "exact", " (x?)", "paren", " {i?}", "brace", " <IGNORED>", "i",
        " <ESCAPE>", "escape", " <INITIAL>", "initial"});
  const char* expected[] = {"exact", "index", "paren", "brace", "escape", "initial"};
  // A reply once given is skipped, so six calls walk the strategies in order; the exact match
  // answers first although its pair is loaded second.
  for (const char* reply : expected) EXPECT_EQ(Reply("x y i?"), reply);
  EXPECT_EQ(Reply("x y i?"), kNotUnderstood);
  EXPECT_EQ(Reply("x y i?"), "exact") << "the fallback emptied the history";
}

TEST_F(ComposeReplyTest, KeyWithoutTerminatorNeverMatches) {
  Load({"Привет", "r", " <ESCAPE>", "e"});
  // The input is normalized to end in ?, so the key without a terminator cannot equal it and the
  // escape phrase answers.
  EXPECT_EQ(Reply(W("Привет")), "e");
}

TEST_F(ComposeReplyTest, LearnedPairsComeAfterLoadedOnes) {
  Load({"k.", "loaded"});
  ASSERT_TRUE(knowledge_.Learn("k.", "learned"));
  // The loaded pair answers first, and the learned pair with the same key answers once the loaded
  // reply is given; with both given, the fallback answers.
  EXPECT_EQ(Reply("k."), "loaded");
  EXPECT_EQ(Reply("k."), "learned");
  EXPECT_EQ(Reply("k."), kNotUnderstood);
}

TEST(MatchExactPhraseTest, FirstKeyWhoseReplyIsNotGiven) {
  MindLists lists;
  lists[ListName::kPhraseKeys] = {W("Привет!"), "x.", W("Привет!")};
  lists[ListName::kPhraseReplies] = {W("Здравствуй."), "y", W("Привет, привет.")};
  const auto ask = [&lists](const test::StringList& history, std::string_view text) {
    return test::AskBoth(test::kExactPhrase, lists, history, text);
  };
  EXPECT_EQ(ask({}, W("Привет!")), W("Здравствуй."));
  EXPECT_EQ(ask({W("Здравствуй.")}, W("Привет!")), W("Привет, привет."));
  // Every reply for the key is already in the history, so the strategy returns an empty string for
  // no match.
  EXPECT_EQ(ask({W("Здравствуй."), W("Привет, привет.")}, W("Привет!")), "");
  EXPECT_EQ(ask({}, W("привет!")), "") << "case matters";
}

TEST(PickEscapePhraseTest, SkipsWhatWasGivenAndDuplicates) {
  Knowledge knowledge;
  knowledge.Append(test::ListsOf({" <ESCAPE>", "A", " <ESCAPE>", "A", " <ESCAPE>", "B"}));
  ReplyHistory history;
  history.Add("B");
  const Matcher matcher(knowledge, history);
  // B is in the history and A is not, so the first copy of A is picked.
  EXPECT_EQ(matcher.EscapePhrase("", nullptr), "A");
  history.Add("A");
  EXPECT_EQ(matcher.EscapePhrase("", nullptr), "") << "the second copy of A is given already";
  // No <INITIAL> phrase is loaded, so there is nothing to pick.
  EXPECT_EQ(matcher.InitialPhrase("", nullptr), "");
}

// What a learning policy keeps from being learned: the pair of the reply to
// a first line (the fallback) and the second line.
TEST(LearningPolicyTest, Table) {
  // Twenty characters plus the appended ? make 21, so the longest of 19 blocks it and 21 lets it
  // through.
  const std::string kLong(20, 'x');
  const struct {
    const char* name;
    LearningPolicy policy;
    std::string fallback;
    std::string second;
    bool learned;
  } cases[] = {
      {"everything by default", LearningPolicy(), "", W("Дурак?"), true},
      {"nothing when off", LearningPolicy(Learning::kOff, {}, 100), "", "b", false},
      {"an unlearned word in the text", LearningPolicy(Learning::kOn, {W("Дурак")}, 100), "",
       W("Ты ДУРАК?"), false},
      {"...which must be a whole word", LearningPolicy(Learning::kOn, {W("дурак")}, 100), "",
       W("Дураки?"), true},
      {"...and counts in the key too", LearningPolicy(Learning::kOn, {W("понял")}, 100), "", "b",
       false},
      {"...even at its very end, with no separator after it",
       LearningPolicy(Learning::kOn, {W("понял")}, 100), W("Ну понял"), "b", false},
      {"an empty word blocks nothing", LearningPolicy(Learning::kOn, {""}, 100), "", "b", true},
      {"a text longer than the longest", LearningPolicy(Learning::kOn, {}, 19), "", kLong, false},
      {"a text as long as the longest", LearningPolicy(Learning::kOn, {}, 21), "", kLong, true},
  };
  for (const auto& c : cases) {
    Knowledge knowledge;
    ReplyHistory history;
    const ReplyRules rules{[&c] { return c.fallback; }, c.policy};
    // The first call has no previous reply, so only the second call can learn, with the fallback
    // reply as its key.
    ComposeReply(knowledge, history, "a", rules, nullptr);
    ReplyExplanation explanation;
    ComposeReply(knowledge, history, c.second, rules, &explanation);
    // The count in the Knowledge and the flag in the explanation must agree on whether the pair
    // got in.
    EXPECT_EQ(knowledge.LearnedCount(), c.learned ? 1u : 0u) << c.name;
    EXPECT_EQ(explanation.learned, c.learned) << c.name;
  }
}

}  // namespace
}  // namespace chatmind
