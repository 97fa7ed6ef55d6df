// The table's growth is seen in the blocks it takes, so this executable
// replaces operator new to count them.
#include "index/id_hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::size_t allocations = 0;
std::size_t allocated_bytes = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  allocated_bytes += size;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace chatmind {
namespace {

constexpr std::uint32_t kNone = IdHashTable::kNone;

// Hashes below 2^32 are their own tags on every target.
std::vector<std::size_t> Repeated(std::size_t count, std::vector<std::size_t> hashes) {
  std::vector<std::size_t> all;
  while (all.size() < count) all.push_back(hashes[all.size() % hashes.size()]);
  return all;
}

std::vector<std::size_t> Spread(std::size_t count) {
  std::vector<std::size_t> all;
  for (std::uint32_t i = 0; i < count; ++i) all.push_back(i * 0x9E3779B9u);
  return all;
}

// Inserts id i under hashes[i], one at a time, and finds each id again.
TEST(IdHashTableTest, InsertedIdsAreFoundUnderTheirHashes) {
  const struct {
    const char* name;
    std::vector<std::size_t> hashes;
  } cases[] = {
      {"one hash for all", Repeated(40, {7})},
      {"one home slot, different tags", Repeated(40, {1, 2, 3, 4, 5})},
      {"runs wrapping past the last slot", Repeated(40, {0xFFFFFFFF, 0, 0xFFFFFFFE})},
      {"spread hashes", Spread(5000)},
  };
  for (const auto& c : cases) {
    IdHashTable table;
    EXPECT_EQ(table.Find(c.hashes[0], [](std::uint32_t) { return true; }), kNone) << c.name;
    for (std::uint32_t id = 0; id < c.hashes.size(); ++id) table.Insert(c.hashes[id], id);
    for (std::uint32_t id = 0; id < c.hashes.size(); ++id) {
      const std::size_t hash = c.hashes[id];
      EXPECT_EQ(table.Find(hash, [&](std::uint32_t found) { return found == id; }), id) << c.name;
      std::uint32_t first = 0;
      while (c.hashes[first] != hash) ++first;
      EXPECT_EQ(table.Find(hash, [](std::uint32_t) { return true; }), first) << c.name;
      EXPECT_EQ(table.Find(hash, [](std::uint32_t) { return false; }), kNone) << c.name;
    }
    EXPECT_EQ(table.Find(0x7FFFFFFF, [](std::uint32_t) { return true; }), kNone) << c.name;
  }
}

// Loading reserves for all its ids first, and indexing them must then not
// run out of memory; the reserved table is nearly full at the end.
TEST(IdHashTableTest, ReserveTakesOneBlockThatTheReservedIdsFill) {
  for (const std::size_t count : {1u, 11u, 12u, 1000u, 100003u}) {
    const std::vector<std::size_t> hashes = Spread(count);
    IdHashTable table;
    const std::size_t allocations_before = allocations;
    const std::size_t bytes_before = allocated_bytes;
    table.Reserve(count);
    const std::size_t reserve_allocations = allocations - allocations_before;
    const std::size_t slots = (allocated_bytes - bytes_before) / 8;
    for (std::uint32_t id = 0; id < count; ++id) table.Insert(hashes[id], id);
    const std::size_t all_allocations = allocations - allocations_before;
    EXPECT_EQ(reserve_allocations, 1u) << count;
    EXPECT_EQ(all_allocations, 1u) << count;
    if (count >= 1000) {
      EXPECT_GE(count, slots * 6 / 10) << count;
    }
    for (std::uint32_t id = 0; id < count; ++id) {
      EXPECT_EQ(table.Find(hashes[id], [&](std::uint32_t found) { return found == id; }), id);
    }
  }
}

// Learning adds one id at a time; each growth must be large enough that
// the copies stay a fixed cost per id.
TEST(IdHashTableTest, OneAtATimeGrowthTakesFewBlocks) {
  IdHashTable table;
  const std::vector<std::size_t> hashes = Spread(100000);
  const std::size_t before = allocations;
  for (std::uint32_t id = 0; id < hashes.size(); ++id) {
    table.Reserve(id + 1);
    table.Insert(hashes[id], id);
  }
  EXPECT_LE(allocations - before, 30u);
}

// Exchange replaces the id Find would give, in its place, or adds one.
TEST(IdHashTableTest, ExchangeReplacesWhatFindGivesOrAdds) {
  IdHashTable table;
  const auto even = [](std::uint32_t id) { return id % 2 == 0; };
  EXPECT_EQ(table.Exchange(7, 2, even), kNone);
  table.Insert(7, 4);
  EXPECT_EQ(table.Exchange(7, 6, even), 2u);
  EXPECT_EQ(table.Find(7, even), 6u);
  EXPECT_EQ(table.Exchange(7, 1, [](std::uint32_t id) { return id == 9; }), kNone);
  EXPECT_EQ(table.Find(7, [](std::uint32_t id) { return id % 2 == 1; }), 1u);
  EXPECT_EQ(table.Find(7, [](std::uint32_t id) { return id == 4; }), 4u);
}

TEST(IdHashTableTest, ReserveBeyondTheLargestTableThrows) {
  IdHashTable table;
  table.Insert(5, 0);
  EXPECT_THROW(table.Reserve(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(table.Find(5, [](std::uint32_t id) { return id == 0; }), 0u);
}

}  // namespace
}  // namespace chatmind
