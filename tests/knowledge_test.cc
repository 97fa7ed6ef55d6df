#include "mind/knowledge.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/test_support.h"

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

}  // namespace
}  // namespace chatmind
