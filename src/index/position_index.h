#ifndef CHATMIND_INDEX_POSITION_INDEX_H_
#define CHATMIND_INDEX_POSITION_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/mind_lists.h"

namespace chatmind {

// The index entries by the position they carry, for the position words of a
// sentence: for each position, the numbers of the entries that carry it, in
// order. Positions up to about twice the number of entries, which is where
// a load puts them, are looked up directly; the few beyond by search.
class PositionIndex {
 public:
  // Files every entry of `entries` anew. Throws std::bad_alloc, changing
  // nothing, when memory runs out.
  void Build(const std::vector<IndexEntry>& entries);

  std::span<const std::uint32_t> EntriesAt(std::size_t position) const;

  void Clear();

 private:
  // The entries at position p < starts_.size() - 1 are
  // near_[starts_[p], starts_[p + 1]).
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> near_;
  // The entries at positions beyond, with their positions, ordered.
  std::vector<std::size_t> far_positions_;
  std::vector<std::uint32_t> far_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_POSITION_INDEX_H_
