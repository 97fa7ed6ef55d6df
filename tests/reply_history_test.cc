#include "reply/reply_history.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace chatmind {
namespace {

using Texts = std::vector<std::string>;
using test::RepliesOf;

// What a history must hold after the same calls: the replies in the order
// last given.
void ExpectHolds(const ReplyHistory& history, const Texts& model, const Texts& others,
                 const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(RepliesOf(history), model);
  EXPECT_EQ(history.size(), model.size());
  EXPECT_EQ(history.LastReply(), model.empty() ? std::string() : model.back());
  for (const std::string& text : model) EXPECT_TRUE(history.Contains(text)) << text;
  const std::set<std::string> given(model.begin(), model.end());
  for (const std::string& text : others) {
    EXPECT_EQ(history.Contains(text), given.contains(text)) << text;
  }
}

TEST(ReplyHistoryTest, Table) {
  const struct {
    const char* name;
    Texts added;  // "" clears
    Texts expected;
  } kCases[] = {
      {"empty", {}, {}},
      {"order given", {"a", "b", "c"}, {"a", "b", "c"}},
      {"given again moves to the end", {"a", "b", "c", "a"}, {"b", "c", "a"}},
      {"the last given again", {"a", "b", "b"}, {"a", "b"}},
      {"clear forgets", {"a", "b", "", "c"}, {"c"}},
      {"texts that differ in one byte",
       {"abcdefghij1", "abcdefghij2", "abcdefghij"},
       {"abcdefghij1", "abcdefghij2", "abcdefghij"}},
      {"a byte past a zero byte",
       {std::string("a\0b", 3), std::string("a\0c", 3)},
       {std::string("a\0b", 3), std::string("a\0c", 3)}},
  };
  for (const auto& c : kCases) {
    ReplyHistory history;
    for (const std::string& text : c.added) {
      if (text.empty()) {
        history.Clear();
      } else {
        history.Add(text);
      }
    }
    ExpectHolds(history, c.expected, {"a", "b", "c", "d", "abcdefghij", std::string("a\0d", 3)},
                c.name);
  }
}

// Many replies, some given again and some cleared, against a plain list:
// the table grows, is filled anew when a reply moves, and copies and
// assignments keep it in step with the replies.
TEST(ReplyHistoryTest, AgreesWithAListThroughGrowthMovesAndCopies) {
  std::mt19937 random(7);
  Texts pool;
  for (int i = 0; i < 3000; ++i) pool.push_back("reply " + std::to_string(i * 7919 % 10007));
  ReplyHistory history;
  Texts model;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t pick = random() % 4000;
    if (pick == 0) {
      history.Clear();
      model.clear();
    } else {
      // Mostly new replies, so that the history grows long between clears.
      const std::string& text = pool[pick < 3600 ? random() % pool.size() : random() % 8];
      history.Add(text);
      std::erase(model, text);
      model.push_back(text);
    }
    // The table grows as the history passes powers of two, by one.
    const std::size_t size = model.size();
    if (size > 1 && ((size - 1) & (size - 2)) == 0) {
      ExpectHolds(history, model, pool, "size " + std::to_string(size));
    }
    if (step % 2500 == 0) {
      ExpectHolds(history, model, pool, "step " + std::to_string(step));
      const ReplyHistory copy(history);
      ExpectHolds(copy, model, pool, "copy at step " + std::to_string(step));
      ReplyHistory assigned;
      assigned.Add("not in the copy");
      assigned = copy;
      ExpectHolds(assigned, model, pool, "assigned at step " + std::to_string(step));
    }
  }
  ExpectHolds(history, model, pool, "end");
}

}  // namespace
}  // namespace chatmind
