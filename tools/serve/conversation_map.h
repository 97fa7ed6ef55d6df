#ifndef CHATMIND_TOOLS_SERVE_CONVERSATION_MAP_H_
#define CHATMIND_TOOLS_SERVE_CONVERSATION_MAP_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "conversation_id.h"

namespace chatmind::serve {

// Values by conversation id in one flat array, probed linearly: a lookup
// reads the slot that holds both the id and its value, where a node-based
// map reads a bucket, then a node, each most likely a cache miss when
// thousands of conversations take turns. `Value` is a nullable handle (a
// smart pointer): an empty value marks a free slot.
//
// Not thread-safe: the caller locks.
template <typename Value>
class ConversationMap {
 public:
  std::size_t size() const { return size_; }
  // The slots held, full or free: what the map's memory is counted in.
  std::size_t capacity() const { return slots_.size(); }

  // The value of `id`, or nullptr.
  Value* Find(const ConversationId& id) {
    const std::size_t at = SlotOf(id);
    return at == kNone ? nullptr : &slots_[at].value;
  }

  // Adds `value`, which must not be empty, under `id`; false, and nothing
  // changed, when `id` is there already.
  bool Insert(const ConversationId& id, Value value) {
    if (SlotOf(id) != kNone) return false;
    // At most half full, so that a probe ends soon.
    if (2 * (size_ + 1) > slots_.size()) Rehash(std::max(kFewestSlots, 2 * slots_.size()));
    std::size_t at = Home(id);
    while (slots_[at].value) at = Next(at);
    slots_[at] = Slot{id, std::move(value)};
    ++size_;
    return true;
  }

  // Takes the value of `id` out of the map; empty when there was none.
  Value Erase(const ConversationId& id) {
    std::size_t hole = SlotOf(id);
    if (hole == kNone) return Value();
    Value erased = std::move(slots_[hole].value);
    slots_[hole].value = Value();
    // Moves back each slot after the hole that a lookup would otherwise no
    // longer reach: one whose home is not between the hole and it.
    for (std::size_t at = Next(hole); slots_[at].value; at = Next(at)) {
      const std::size_t home = Home(slots_[at].id);
      const bool reachable = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
      if (reachable) continue;
      slots_[hole] = std::move(slots_[at]);
      slots_[at].value = Value();
      hole = at;
    }
    --size_;
    // Gives back the room of a crowd that has gone, a quarter full after;
    // without the memory for a smaller table, the larger one serves on.
    if (slots_.size() > kFewestSlots && 8 * size_ < slots_.size()) {
      try {
        Rehash(slots_.size() / 2);
      } catch (const std::bad_alloc&) {
      }
    }
    return erased;
  }

  // Calls `visit(id, value)` for every entry, in no particular order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.value) visit(slot.id, slot.value);
    }
  }

 private:
  struct Slot {
    ConversationId id;
    Value value;
  };

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kFewestSlots = 16;

  std::size_t SlotOf(const ConversationId& id) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = Home(id);; at = Next(at)) {
      if (!slots_[at].value) return kNone;
      if (slots_[at].id == id) return at;
    }
  }

  // From the hash's high half: callers that shard maps by id take the low
  // bits, which are then alike for every id of a map.
  std::size_t Home(const ConversationId& id) const {
    const std::uint64_t hash = ConversationId::Hash{}(id);
    return static_cast<std::size_t>(hash >> 32) & (slots_.size() - 1);
  }
  std::size_t Next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  // Moves every entry into a table of `count` slots, a power of two with
  // room for them; throws std::bad_alloc, changing nothing.
  void Rehash(std::size_t count) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(count));
    for (Slot& slot : old) {
      if (!slot.value) continue;
      std::size_t at = Home(slot.id);
      while (slots_[at].value) at = Next(at);
      slots_[at] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::size_t size_ = 0;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_CONVERSATION_MAP_H_
