#include "index/posting_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace chatmind {
namespace {

using Postings = std::vector<std::uint32_t>;

// A word's posting list (with the entries that hold it a second way) and
// its weight.
struct Word {
  Postings first;
  Postings second;
  int weight;
};

// The words' lists as a search reads them, and cursors on them.
class Cursors {
 public:
  explicit Cursors(const std::vector<Word>& words) {
    lists_.reserve(2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      const PostingList first = lists_.emplace_back(words[i].first).view();
      const PostingList second = lists_.emplace_back(words[i].second).view();
      cursors_.emplace_back(first, second, words[i].weight, i);
    }
  }
  std::vector<PostingCursor>& get() { return cursors_; }

 private:
  std::vector<OwnedPostingList> lists_;
  std::vector<PostingCursor> cursors_;
};

struct SearchCase {
  const char* name;
  std::vector<Word> words;
  std::set<std::uint32_t> rejected;  // entries `accept` turns down
  std::uint32_t found;
  std::vector<std::size_t> holding;  // the words whose cursors stop at `found`
};

TEST(FindFirstSharedTwiceTest, Table) {
  constexpr std::uint32_t kEnd = PostingCursor::kEnd;
  const SearchCase cases[] = {
      {"two lists meet", {{{1, 4, 9}, {}, 1}, {{2, 4, 9}, {}, 1}}, {}, 4, {0, 1}},
      {"the first meeting is taken",
       {{{9, 20}, {}, 1}, {{3, 9}, {}, 1}, {{3}, {}, 1}},
       {},
       3,
       {1, 2}},
      {"a rejected entry is passed over", {{{1, 4, 9}, {}, 1}, {{4, 9}, {}, 1}}, {4}, 9, {0, 1}},
      {"a word counted twice stands alone", {{{7}, {}, 2}, {{1, 8}, {}, 1}}, {}, 7, {0}},
      {"one word of weight one is never enough", {{{1, 2, 3}, {}, 1}}, {}, kEnd, {}},
      {"lists that never meet", {{{1, 3, 5}, {}, 1}, {{2, 4, 6}, {}, 1}}, {}, kEnd, {}},
      {"a word held two ways counts once", {{{5}, {5}, 1}}, {}, kEnd, {}},
      {"the second way meets another word", {{{}, {6}, 1}, {{6}, {}, 1}}, {}, 6, {0, 1}},
      {"no words", {}, {}, kEnd, {}},
  };
  // One for all the cases: what a search leaves in it must not count in the next.
  PostingScratch scratch;
  for (const SearchCase& c : cases) {
    Cursors owned(c.words);
    std::vector<PostingCursor>& cursors = owned.get();
    const std::uint32_t found = FindFirstSharedTwice(
        cursors, [&](std::uint32_t entry) { return !c.rejected.contains(entry); }, scratch);
    EXPECT_EQ(found, c.found) << c.name;
    if (found == kEnd) continue;
    std::vector<std::size_t> holding;
    for (const PostingCursor& cursor : cursors) {
      if (cursor.Head() == found) holding.push_back(cursor.tag());
    }
    std::sort(holding.begin(), holding.end());
    EXPECT_EQ(holding, c.holding) << c.name;
  }
}

// A sentence may bring a cursor for each of a million words. Each cursor
// passed over costs a logarithmic step, not a pass over all the others.
TEST(FindFirstSharedTwiceTest, ManyWordsAloneInTheirEntries) {
  constexpr std::uint32_t kWords = 1000000;
  // Word i holds entry 2i alone, and one word more the last of them: one
  // run each, laid out as PostingLists lays out its lists.
  std::vector<std::uint16_t> lows;
  std::vector<std::uint16_t> highs;
  std::vector<std::uint32_t> bounds;
  for (std::uint32_t i = 0; i <= kWords; ++i) {
    const std::uint32_t entry = i < kWords ? 2 * i : 2 * kWords - 2;
    lows.push_back(static_cast<std::uint16_t>(entry));
    highs.push_back(static_cast<std::uint16_t>(entry >> 16));
    bounds.push_back(i);
  }
  bounds.push_back(kWords + 1);
  PostingScratch scratch;
  for (const bool last_shared : {false, true}) {
    std::vector<PostingCursor> cursors;
    for (std::size_t i = 0; i < kWords + (last_shared ? 1 : 0); ++i) {
      cursors.emplace_back(PostingList(lows.data(), highs.data() + i, bounds.data() + i, 1),
                           PostingList(), 1, i);
    }
    EXPECT_EQ(FindFirstSharedTwice(
                  cursors, [](std::uint32_t) { return true; }, scratch),
              last_shared ? 2 * kWords - 2 : PostingCursor::kEnd);
  }
}

// Sorted distinct entries below `range`, each there with `chance`.
Postings RandomList(std::mt19937& random, std::uint32_t range, double chance) {
  Postings list;
  std::bernoulli_distribution taken(chance);
  for (std::uint32_t entry = 0; entry < range; ++entry) {
    if (taken(random)) list.push_back(entry);
  }
  return list;
}

bool Holds(const Word& word, std::uint32_t entry) {
  return std::binary_search(word.first.begin(), word.first.end(), entry) ||
         std::binary_search(word.second.begin(), word.second.end(), entry);
}

// Weighs every entry in turn.
std::uint32_t FirstSharedTwiceByScan(const std::vector<Word>& words, std::uint32_t range,
                                     const std::set<std::uint32_t>& rejected) {
  for (std::uint32_t entry = 0; entry < range; ++entry) {
    int weight = 0;
    for (const Word& word : words) weight += Holds(word, entry) ? word.weight : 0;
    if (weight >= 2 && !rejected.contains(entry)) return entry;
  }
  return PostingCursor::kEnd;
}

// Lists of many lengths, over ranges that take one window or many, against
// a scan of every entry: which entry is found and which words hold it.
TEST(FindFirstSharedTwiceTest, AgreesWithAScanOfEveryEntry) {
  struct Shape {
    const char* name;
    std::uint32_t range;
    std::vector<double> chances;  // one word each
    double second_chance;         // of each entry also held the second way
    double rejected_chance;
  };
  const Shape shapes[] = {
      {"sparse words that seldom meet", 600000, {0.002, 0.003, 0.001}, 0.0, 0.0},
      {"most meetings rejected", 300000, {0.01, 0.02, 0.005, 0.01}, 0.0001, 0.9},
      {"one word in most entries, the others rare (probed)",
       700000,
       {0.6, 0.0005, 0.0003},
       0.0,
       0.5},
      {"two common words", 5000, {0.3, 0.4}, 0.01, 0.95},
      {"words held the second way", 200000, {0.001, 0.001}, 0.001, 0.3},
  };
  PostingScratch scratch;
  for (const Shape& shape : shapes) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      std::mt19937 random(seed);
      std::vector<Word> words;
      for (const double chance : shape.chances) {
        words.push_back({RandomList(random, shape.range, chance),
                         RandomList(random, shape.range, shape.second_chance),
                         std::bernoulli_distribution(0.2)(random) ? 2 : 1});
      }
      const Postings rejected_list = RandomList(random, shape.range, shape.rejected_chance);
      const std::set<std::uint32_t> rejected(rejected_list.begin(), rejected_list.end());

      Cursors owned(words);
      std::vector<PostingCursor>& cursors = owned.get();
      const std::uint32_t found = FindFirstSharedTwice(
          cursors, [&](std::uint32_t entry) { return !rejected.contains(entry); }, scratch);
      ASSERT_EQ(found, FirstSharedTwiceByScan(words, shape.range, rejected))
          << shape.name << ", seed " << seed;
      if (found == PostingCursor::kEnd) continue;
      for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(cursors[i].Head() == found, Holds(words[i], found))
            << shape.name << ", seed " << seed << ", word " << i;
      }
    }
  }
}

}  // namespace
}  // namespace chatmind
