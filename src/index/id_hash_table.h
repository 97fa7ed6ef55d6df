#ifndef CHATMIND_INDEX_ID_HASH_TABLE_H_
#define CHATMIND_INDEX_ID_HASH_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/prefetch.h"

namespace chatmind {

// An open-addressing hash table of 32-bit ids (positions in some list the
// caller owns). The table keeps a 32-bit tag of each id's hash, so that it
// can grow without asking for hashes again; the caller supplies the hash
// and an equality test at each lookup.
class IdHashTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The 32 bits of `hash` that the table keeps and files it by. A tag given
  // as a hash is its own tag, so that a caller may keep tags instead of
  // hashes.
  static std::uint32_t Tag(std::size_t hash) {
    const auto wide = static_cast<std::uint64_t>(hash);
    return static_cast<std::uint32_t>(wide ^ (wide >> 32));
  }

  // Returns the first id inserted under `hash` for which `equal(id)` is
  // true, or kNone.
  template <class Equal>
  std::uint32_t Find(std::size_t hash, Equal&& equal) const {
    if (slots_.empty()) return kNone;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = Home(tag);; i = Next(i)) {
      const Slot& slot = slots_[i];
      if (slot.id == kNone) return kNone;
      if (slot.tag == tag && equal(slot.id)) return slot.id;
    }
  }

  // Asks for the memory that a look-up under `hash` reads first, so that a
  // look-up soon after need not wait for it.
  void Prefetch(std::size_t hash) const {
    if (!slots_.empty()) PrefetchLine(&slots_[Home(Tag(hash))]);
  }

  // Adds `id` under `hash`; an equal id already present is not looked for.
  void Insert(std::size_t hash, std::uint32_t id);

  // Puts `id` in the place of the id that Find(hash, equal) gives and
  // returns that id; when there is none, adds `id` under `hash` and returns
  // kNone. One probe where Find and Insert take two.
  template <class Equal>
  std::uint32_t Exchange(std::size_t hash, std::uint32_t id, Equal&& equal) {
    Reserve(size_ + 1);
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = Home(tag);; i = Next(i)) {
      Slot& slot = slots_[i];
      if (slot.id == kNone) {
        slot = {id, tag};
        ++size_;
        return kNone;
      }
      if (slot.tag == tag && equal(slot.id)) return std::exchange(slot.id, id);
    }
  }

  // The number of ids held.
  std::size_t size() const { return size_; }

  // Makes room for `count` ids in all, so that inserting up to that many
  // takes no memory. From empty it takes only what `count` needs; a table
  // already holding slots grows by at least half, since callers reserve one
  // more id at a time. Throws std::bad_alloc, changing nothing.
  void Reserve(std::size_t count);

  void Clear();

 private:
  struct Slot {
    std::uint32_t id = kNone;
    std::uint32_t tag = 0;
  };

  // Scales the tag onto the slots: any number of slots works, not only a
  // power of two, so the table need not be up to twice as large as needed.
  std::size_t Home(std::uint32_t tag) const {
    return static_cast<std::size_t>((std::uint64_t{tag} * slots_.size()) >> 32);
  }
  std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
  void Place(Slot slot);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_ID_HASH_TABLE_H_
