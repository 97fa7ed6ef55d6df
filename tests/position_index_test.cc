#include "index/position_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace chatmind {
namespace {

std::vector<std::uint32_t> At(const PositionIndex& index, const std::vector<IndexEntry>& indexed,
                              std::size_t position) {
  const EntryNumbers entries = index.EntriesAt(indexed, position);
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < entries.size(); ++i) numbers.push_back(entries[i]);
  return numbers;
}

// Positions up to twice the number of entries are looked up directly, the
// others by search; both give the entries in order, and nothing where none
// is. An entry keeps 32 bits of position: one beyond lies at the last.
TEST(PositionIndexTest, EntriesByPositionNearAndFar) {
  const std::vector<IndexEntry> indexed = {{0, 2, 5},       {0, 2, 1},          {0, 2, 100},
                                           {0, 2, 5},       {0, 2, UINT32_MAX}, {0, 2, 100},
                                           {0, 2, SIZE_MAX}};
  PositionIndex index;
  index.Build(indexed);
  const struct {
    std::size_t position;
    std::vector<std::uint32_t> entries;
  } cases[] = {
      {1, {1}}, {5, {0, 3}}, {100, {2, 5}}, {UINT32_MAX, {4, 6}},
      {0, {}},  {6, {}},     {12, {}},      {UINT32_MAX - 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(At(index, indexed, c.position), c.entries) << c.position;
  index.Build({});
  EXPECT_TRUE(At(index, {}, 5).empty());
}

// Entries in the order of their positions, as a load leaves them, are
// found as runs among the entries, near or far; one out of order, and they
// are listed again. A rebuild from entries in order drops the lists.
TEST(PositionIndexTest, EntriesInOrderOfPosition) {
  const struct {
    const char* name;
    std::vector<IndexEntry> entries;
    std::vector<std::vector<std::uint32_t>> at;  // at positions 0, 1, 2, 3
  } cases[] = {
      {"in order", {{0, 2, 1}, {0, 2, 1}, {0, 2, 3}}, {{}, {0, 1}, {}, {2}}},
      {"first out of order", {{0, 2, 3}, {0, 2, 1}, {0, 2, 1}}, {{}, {1, 2}, {}, {0}}},
      {"last out of order", {{0, 2, 1}, {0, 2, 3}, {0, 2, 1}}, {{}, {0, 2}, {}, {1}}},
      {"one far", {{0, 2, 0}, {0, 2, 1}, {0, 2, 1000}}, {{0}, {1}, {}, {}}},
      {"one far out of order", {{0, 2, 1000}, {0, 2, 1}, {0, 2, 1}}, {{}, {1, 2}, {}, {}}},
  };
  PositionIndex reused;
  for (const auto& c : cases) {
    PositionIndex index;
    index.Build(c.entries);
    reused.Build(c.entries);
    for (std::size_t position = 0; position < c.at.size(); ++position) {
      EXPECT_EQ(At(index, c.entries, position), c.at[position]) << c.name << " at " << position;
      EXPECT_EQ(At(reused, c.entries, position), c.at[position])
          << c.name << " reused at " << position;
    }
  }
}

}  // namespace
}  // namespace chatmind
