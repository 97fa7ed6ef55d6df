#include "index/posting_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "text/sentence_kind.h"

namespace chatmind {
namespace {

// Beyond the ids of every word used.
constexpr std::uint32_t kWords = 64;

struct Posting {
  SentenceKind kind;
  std::uint32_t word;
  std::uint32_t item;
};

using Model = std::map<std::pair<SentenceKind, std::uint32_t>, std::vector<std::uint32_t>>;

// Appends `batch` (items increasing) in `parts` parts of about equal size.
void Append(PostingLists& lists, const std::vector<Posting>& batch, std::size_t parts,
            std::size_t threads) {
  std::uint32_t words = 0;
  for (const Posting& posting : batch) words = std::max(words, posting.word + 1);
  lists.Append(parts, threads, words, [&](std::size_t part, auto&& add, bool) {
    for (std::size_t i = part * batch.size() / parts; i < (part + 1) * batch.size() / parts; ++i) {
      add(batch[i].kind, batch[i].word, batch[i].item);
    }
  });
}

// Lists grown batch after batch, each batch in parts filled at once, hold
// the postings in order and find each by seeking: lists whose runs go on
// from one part or batch to the next, lists that skip runs, rare and
// common words.
TEST(PostingListsTest, BatchesAndPartsKeepEveryPostingInOrder) {
  const SentenceKind kinds[] = {SentenceKind::kStatement, SentenceKind::kQuestion};
  const struct {
    const char* name;
    std::uint32_t items;
    std::uint32_t step;  // between items
    std::vector<std::size_t> batch_parts;
    std::size_t threads;
    // Between the ids of the words used: the lists of the ids between are
    // empty, as are most of a mind's.
    std::uint32_t word_step = 1;
    // A word that the last batch brings too, far beyond the others, which
    // leaves most lists empty.
    std::uint32_t far_word = 0;
  } cases[] = {
      {"one part", 3000, 1, {1}, 1},
      {"parts within one run", 3000, 1, {3, 2}, 2},
      {"parts across runs", 20000, 37, {4}, 2},
      {"batches across runs", 30000, 23, {1, 3, 2, 1}, 2},
      {"runs left empty", 2000, 4099, {2, 2}, 2},
      {"words far apart", 3000, 7, {2, 3}, 2, 29},
      {"words in batches of their own", 3000, 1, {1, 1, 1, 1}, 1, 1000},
      {"a far word in the last batch", 3000, 3, {2, 1, 2}, 2, 1, 5000},
  };
  for (const auto& c : cases) {
    std::mt19937 random(7);
    // Word 0 is in every item; word w > 0 is in about 1 item in w.
    std::vector<std::vector<Posting>> batches(c.batch_parts.size());
    Model model;
    for (std::uint32_t i = 0; i < c.items; ++i) {
      const std::uint32_t item = 5 + i * c.step;
      const SentenceKind kind = kinds[random() % 2];
      const auto b = static_cast<std::uint32_t>(i * batches.size() / c.items);
      std::vector<Posting>& batch = batches[b];
      for (std::uint32_t word = 0; word < 50; ++word) {
        if (random() % (word + 1) != 0) continue;
        // The later batches bring new words as well as more of the old.
        const std::uint32_t id = (word + 3 * b) * c.word_step;
        batch.push_back({kind, id, item});
        model[{kind, id}].push_back(item);
      }
      if (c.far_word != 0 && b + 1 == batches.size() && random() % 3 == 0) {
        batch.push_back({kind, c.far_word, item});
        model[{kind, c.far_word}].push_back(item);
      }
    }
    PostingLists lists;
    for (std::size_t b = 0; b < batches.size(); ++b) {
      Append(lists, batches[b], c.batch_parts[b], c.threads);
    }
    for (const SentenceKind kind : kinds) {
      for (std::uint32_t word = 0; word < std::max(kWords * c.word_step, c.far_word + 2); ++word) {
        const PostingList found = lists.Find(kind, word);
        const std::vector<std::uint32_t>& expected = model[{kind, word}];
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected)
            << c.name << ", word " << word;
        // Seeking needs each run's high bits once: runs that parts and
        // batches left apart must have been joined.
        for (const std::uint32_t item : expected) {
          ASSERT_EQ(found.At(found.Seek(found.Begin(), item)), item)
              << c.name << ", word " << word << ", item " << item;
        }
      }
    }
    lists.Clear();
    EXPECT_TRUE(lists.Find(kinds[0], 0).empty()) << c.name;
  }
}

// A part's postings of one list that take every value of the high bits,
// from 0 to 0xffff, behind another list: the first still starts a run.
TEST(PostingListsTest, AListOverEveryValueOfTheHighBits) {
  const SentenceKind kind = SentenceKind::kStatement;
  std::vector<Posting> batch = {{kind, 1, 0}, {kind, 0, 5}};
  std::vector<std::uint32_t> expected = {0};
  for (std::uint32_t high = 1; high <= 0xffff; ++high) {
    batch.push_back({kind, 1, high << 16});
    expected.push_back(high << 16);
  }
  PostingLists lists;
  Append(lists, batch, 1, 1);
  const PostingList found = lists.Find(kind, 1);
  EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected);
  const PostingList other = lists.Find(kind, 0);
  EXPECT_EQ(std::vector<std::uint32_t>(other.begin(), other.end()), std::vector<std::uint32_t>{5});
}

}  // namespace
}  // namespace chatmind
