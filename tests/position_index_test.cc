#include "index/position_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace chatmind {
namespace {

std::vector<std::uint32_t> At(const PositionIndex& index, std::size_t position) {
  const auto entries = index.EntriesAt(position);
  return {entries.begin(), entries.end()};
}

// Positions up to twice the number of entries are looked up directly, the
// others by search; both give the entries in order, and nothing where none
// is. An entry keeps 32 bits of position: one beyond lies at the last.
TEST(PositionIndexTest, EntriesByPositionNearAndFar) {
  PositionIndex index;
  index.Build({{"a.", 5},
               {"b.", 1},
               {"c.", 100},
               {"d.", 5},
               {"e.", UINT32_MAX},
               {"f.", 100},
               {"g.", SIZE_MAX}});
  const struct {
    std::size_t position;
    std::vector<std::uint32_t> entries;
  } cases[] = {
      {1, {1}}, {5, {0, 3}}, {100, {2, 5}}, {UINT32_MAX, {4, 6}},
      {0, {}},  {6, {}},     {12, {}},      {UINT32_MAX - 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(At(index, c.position), c.entries) << c.position;
  index.Build({});
  EXPECT_TRUE(At(index, 5).empty());
}

}  // namespace
}  // namespace chatmind
