#include "mind/knowledge.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "format/mind_reader.h"
#include "support/random_mind.h"
#include "support/test_support.h"
#include "text/sentences.h"

namespace chatmind {
namespace {

using test::Copies;
using test::Pairs;

std::string Saved(const Knowledge& knowledge, std::size_t learned) {
  test::StringSink sink;
  EXPECT_TRUE(knowledge.WriteSaved(learned, sink));
  return sink.bytes();
}

TEST(KnowledgeTest, EachPairIsLearnedOnce) {
  Knowledge knowledge;
  knowledge.Append(test::ListsOf({"k.", "loaded"}));
  EXPECT_FALSE(knowledge.Learn("k.", "loaded")) << "a loaded pair";
  EXPECT_TRUE(knowledge.Learn("k.", "learned"));
  EXPECT_FALSE(knowledge.Learn("k.", "learned")) << "a learned pair";
  EXPECT_TRUE(knowledge.Learn("K.", "learned")) << "keys are compared as they are";
  EXPECT_EQ(Copies(knowledge.LearnedSince(0)), (Pairs{{"k.", "learned"}, {"K.", "learned"}}));
  EXPECT_EQ(Copies(knowledge.LearnedSince(1)), (Pairs{{"K.", "learned"}}));
}

// Learned pairs come after the pairs loaded before them, and before those
// loaded after them, whose index entries count them in.
TEST(KnowledgeTest, ALoadPutsTheLearnedPairsBeforeItsOwn) {
  Knowledge knowledge;
  knowledge.Append(test::ListsOf({"a.", "1"}));
  ASSERT_TRUE(knowledge.Learn("b.", "2"));
  knowledge.Append(test::ListsOf({"c.", "3"}));
  EXPECT_EQ(knowledge.lists().PhraseKeys(), (TextList{"a.", "b.", "c."}));
  EXPECT_EQ(knowledge.lists().PhraseReplies(), (TextList{"1", "2", "3"}));
  EXPECT_EQ(knowledge.LearnedCount(), 0u);
  EXPECT_EQ(test::EntryTexts(knowledge.lists()), (test::Texts{"a 0.", "c 2."}));
  EXPECT_FALSE(knowledge.Learn("b.", "2")) << "still known once it moved in";
}

TEST(KnowledgeTest, FirstPhraseLooksAtLoadedPairsThenLearnedOnes) {
  Knowledge knowledge;
  knowledge.Append(test::ListsOf({"k.", "loaded"}));
  ASSERT_TRUE(knowledge.Learn("k.", "learned"));
  ASSERT_TRUE(knowledge.Learn("j.", "only learned"));
  const auto first = [&](std::string_view key, std::string_view refused) {
    const auto pair =
        knowledge.FirstPhrase(key, [&](std::string_view reply) { return reply != refused; });
    return pair ? std::string(pair->reply) : std::string();
  };
  EXPECT_EQ(first("k.", ""), "loaded");
  EXPECT_EQ(first("k.", "loaded"), "learned");
  EXPECT_EQ(first("j.", ""), "only learned");
  EXPECT_EQ(first("x.", ""), "");
}

TEST(KnowledgeTest, ASaveWritesTheLearnedPairsItIsGiven) {
  Knowledge knowledge;
  knowledge.Append(test::ListsOf({"a", "1"}));
  ASSERT_TRUE(knowledge.Learn("b", "2"));
  ASSERT_TRUE(knowledge.Learn("c", "3"));
  EXPECT_EQ(Saved(knowledge, 0), test::MindFile({"a", "1"}));
  EXPECT_EQ(Saved(knowledge, 1), test::MindFile({"b", "2", "a", "1"}));
  EXPECT_EQ(Saved(knowledge, 2), test::MindFile({"b", "2", "c", "3", "a", "1"}));
}

TEST(KnowledgeTest, ClearForgetsEverything) {
  Knowledge knowledge;
  knowledge.Append(test::ListsOf({"a.", "1", " <ESCAPE>", "e"}));
  ASSERT_TRUE(knowledge.Learn("b.", "2"));
  knowledge.Clear();
  EXPECT_EQ(knowledge.lists(), MindLists());
  EXPECT_EQ(knowledge.LearnedCount(), 0u);
  EXPECT_FALSE(knowledge.FirstPhrase("a.", [](std::string_view) { return true; }));
  EXPECT_TRUE(knowledge.Learn("a.", "1")) << "nothing is known any more";
}

// What the three word-based searches answer to each sentence of `text`, with
// what they matched, passing over some replies so that more is looked at.
std::vector<std::string> Answers(const Knowledge& knowledge, std::string_view text) {
  const AcceptReply some = [](std::string_view reply) { return reply.size() % 3 != 0; };
  std::vector<std::string> answers;
  SentenceScanner sentences(text);
  std::string_view sentence;
  while (sentences.Next(sentence)) {
    MatchTrace traces[3];
    answers.push_back(knowledge.MatchIndexedSentence(sentence, some, &traces[0]));
    answers.push_back(knowledge.MatchParenRule(sentence, some, &traces[1]));
    answers.push_back(knowledge.MatchBraceRule(sentence, some, &traces[2]));
    for (const MatchTrace& trace : traces) {
      answers.push_back(std::to_string(trace.item));
      answers.insert(answers.end(), trace.words.begin(), trace.words.end());
    }
  }
  return answers;
}

// Pairs whose keys bring new words all along, and paren rules of words
// first met far apart, which a rule's trace lists in the order first met;
// and sentences that ask for them.
struct SpreadWords {
  std::string mind;
  std::vector<std::string> probes;
};

SpreadWords SpreadWordsMind() {
  constexpr int kPairs = 20000;
  SpreadWords spread;
  for (int i = 0; i < kPairs; ++i) {
    spread.mind += "u" + std::to_string(i) + " w" + std::to_string(i % 7) + ".\r\nr" +
                   std::to_string(i) + "\r\n";
  }
  for (int j = 0; j < 50; ++j) {
    const std::string a = "u" + std::to_string(j * 397 % kPairs);
    const std::string b = "u" + std::to_string((j * 7919 + 13) % kPairs);
    spread.mind += " (" + b + " " + a + " )\r\nparen" + std::to_string(j) + "\r\n";
    spread.probes.push_back(a + " " + b + ".");
  }
  return spread;
}

// Indexes of tens of thousands of entries are built in parts on several
// threads; they answer as one built on one thread, words listed in the same
// order. A second load grows them.
TEST(KnowledgeTest, IndexesBuiltOnSeveralThreadsAnswerAlike) {
  test::RandomMind random(7);
  const SpreadWords spread = SpreadWordsMind();
  // The spread mind first: a wordless paren rule of the other answers
  // every sentence of its kind.
  const std::string minds[] = {
      spread.mind, random.MindFile({40000, 40000, {12, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1}, 5})};
  std::vector<std::string> probes = spread.probes;
  for (int probe = 0; probe < 300; ++probe) probes.push_back(random.Text() + "?");
  Knowledge alone(1);
  Knowledge shared(4);
  for (const std::string& mind : minds) {
    alone.Append(ReadMindContent(mind, 1));
    shared.Append(ReadMindContent(mind, 1));
    for (const std::string& probe : probes) {
      EXPECT_EQ(Answers(shared, probe), Answers(alone, probe));
    }
  }
}

}  // namespace
}  // namespace chatmind
