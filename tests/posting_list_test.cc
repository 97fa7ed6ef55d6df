#include "index/posting_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace chatmind {
namespace {

// Every way to read a list, against the plain numbers it was made from:
// iteration, the last number, and, for targets around every number and in
// the gaps between runs, seeking from the start and from each place, and
// whether a number is held in a part of the list.
TEST(PostingListTest, ReadsAsThePlainNumbers) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> numbers;
  } cases[] = {
      {"empty", {}},
      {"one run", {0, 1, 7, 65535}},
      {"runs far apart", {5, 200000, 200001, 0xFFFF0000, UINT32_MAX - 1}},
      {"each number its own run", {65535, 65536, 131071, 131072}},
      {"a run after a gap of empty runs", {3, 4, 10 << 16, (10 << 16) + 2}},
  };
  for (const auto& c : cases) {
    const OwnedPostingList owned(c.numbers);
    const PostingList list = owned.view();
    EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()), c.numbers) << c.name;
    EXPECT_EQ(list.size(), c.numbers.size()) << c.name;
    EXPECT_EQ(list.Last(), c.numbers.empty() ? PostingList::kEnd : c.numbers.back()) << c.name;

    std::vector<std::uint32_t> targets = {0, 65536, 65537, 9 << 16, UINT32_MAX};
    for (const std::uint32_t n : c.numbers) {
      targets.insert(targets.end(), {n - 1, n, n + 1});
    }
    std::vector<PostingPlace> places = {list.Begin()};
    for (PostingPlace place = list.Begin(); place.at < list.End().at;) {
      place = list.Next(place);
      places.push_back(place);
    }
    for (const std::uint32_t target : targets) {
      const auto plain = std::lower_bound(c.numbers.begin(), c.numbers.end(), target);
      for (std::size_t from = 0; from < places.size(); ++from) {
        const auto expected =
            std::max(plain, c.numbers.begin() + static_cast<std::ptrdiff_t>(from));
        EXPECT_EQ(list.At(list.Seek(places[from], target)),
                  expected == c.numbers.end() ? PostingList::kEnd : *expected)
            << c.name << ": seek " << target << " from " << from;
      }
      const bool held = plain != c.numbers.end() && *plain == target;
      EXPECT_EQ(list.Holds(list.Begin().at, list.End().at, target), held)
          << c.name << ": holds " << target;
      const std::size_t index = static_cast<std::size_t>(plain - c.numbers.begin());
      EXPECT_FALSE(list.Holds(index + 1, list.End().at, target)) << c.name << ": after " << target;
    }
  }
}

}  // namespace
}  // namespace chatmind
