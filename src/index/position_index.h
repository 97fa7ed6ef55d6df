#ifndef CHATMIND_INDEX_POSITION_INDEX_H_
#define CHATMIND_INDEX_POSITION_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/mind_lists.h"

namespace chatmind {

// The numbers of the index entries at one position, in order: listed, or a
// run of consecutive numbers.
class EntryNumbers {
 public:
  EntryNumbers() = default;
  explicit EntryNumbers(std::span<const std::uint32_t> listed)
      : listed_(listed.data()), size_(listed.size()) {}
  EntryNumbers(std::uint32_t first, std::size_t size) : first_(first), size_(size) {}

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::uint32_t operator[](std::size_t i) const {
    return listed_ != nullptr ? listed_[i] : first_ + static_cast<std::uint32_t>(i);
  }

 private:
  const std::uint32_t* listed_ = nullptr;
  std::uint32_t first_ = 0;
  std::size_t size_ = 0;
};

// The index entries by the position they carry, for the position words of a
// sentence: for each position, the numbers of the entries that carry it, in
// order. Entries in the order of their positions, as a load leaves them, are
// found by binary search among the entries themselves and cost no memory:
// those at one position are a run. Otherwise positions up to about twice
// the number of entries are looked up directly, the few beyond by search.
class PositionIndex {
 public:
  // Files every entry of `entries` anew. Throws std::bad_alloc, changing
  // nothing, when memory runs out.
  void Build(const std::vector<IndexEntry>& entries);
  // `entries` must be those of the last Build.
  EntryNumbers EntriesAt(const std::vector<IndexEntry>& entries, std::size_t position) const;
  void Clear();

 private:
  // True when the entries were in the order of their positions.
  bool in_order_ = true;
  // Otherwise the entries at position p < starts_.size() - 1 are
  // near_[starts_[p], starts_[p + 1]).
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> near_;
  // The entries at positions beyond, with their positions, ordered.
  std::vector<std::size_t> far_positions_;
  std::vector<std::uint32_t> far_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_POSITION_INDEX_H_
