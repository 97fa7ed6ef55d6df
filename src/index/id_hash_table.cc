#include "index/id_hash_table.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/release.h"

namespace chatmind {
namespace {

// At most this share of slots is used. Most phrase look-ups miss, and a
// miss under linear probing reads about 1/(1-load)^2 slots.
constexpr std::uint64_t kLoadNumerator = 7;
constexpr std::uint64_t kLoadDenominator = 10;
constexpr std::uint64_t kFewestSlots = 16;
// Home() multiplies a 32-bit tag by the number of slots: the product must
// fit in 64 bits.
constexpr std::uint64_t kMostSlots = std::uint64_t{1} << 32;

// The number of ids that `slots` slots hold.
constexpr std::uint64_t IdsIn(std::uint64_t slots) {
  return slots * kLoadNumerator / kLoadDenominator;
}

}  // namespace

void IdHashTable::Insert(std::size_t hash, std::uint32_t id) {
  Reserve(size_ + 1);
  Place({id, Tag(hash)});
  ++size_;
}

void IdHashTable::Reserve(std::size_t count) {
  const std::uint64_t slots = slots_.size();
  if (count <= IdsIn(slots)) return;
  // On 32-bit targets the vector's own limit is the lower one.
  const std::uint64_t most = std::min<std::uint64_t>(kMostSlots, slots_.max_size());
  if (count > IdsIn(most)) throw std::bad_alloc();
  const std::uint64_t needed = (count * kLoadDenominator + kLoadNumerator - 1) / kLoadNumerator;
  const std::uint64_t grown = std::min(most, slots + slots / 2);
  std::vector<Slot> old(static_cast<std::size_t>(std::max({needed, grown, kFewestSlots})));
  old.swap(slots_);
  // Moved from an empty slot on, a run that wraps past the last slot stays
  // whole, so ids under one tag keep their order: Find gives the first.
  const auto empty = [](const Slot& slot) { return slot.id == kNone; };
  const auto start = std::find_if(old.begin(), old.end(), empty);
  const auto move = [&](const Slot& slot) {
    if (!empty(slot)) Place(slot);
  };
  std::for_each(start, old.end(), move);
  std::for_each(old.begin(), start, move);
}

void IdHashTable::Clear() {
  ReleaseMemory(slots_);
  size_ = 0;
}

void IdHashTable::Place(Slot slot) {
  std::size_t i = Home(slot.tag);
  while (slots_[i].id != kNone) i = Next(i);
  slots_[i] = slot;
}

}  // namespace chatmind
