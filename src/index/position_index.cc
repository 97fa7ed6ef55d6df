/*
 * Maps a list position to the numbers of the index entries at it. When the entries are already
 * sorted by position, nothing is built and EntriesAt searches the entries by halves. Otherwise
 * Build counting-sorts the entries whose positions are below 2n+1 into near_ under starts_, and
 * sorts the rest into far_positions_ and far_, which are searched by halves.
 */
#include "index/position_index.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/release.h"

namespace chatmind {

namespace {

bool ByPosition(const IndexEntry& a, const IndexEntry& b) { return a.position() < b.position(); }

}  // namespace

void PositionIndex::Build(const std::vector<IndexEntry>& entries) {
  if (std::is_sorted(entries.begin(), entries.end(), ByPosition)) {
    Clear();
    return;
  }
  // Only positions under 2n+1 are counted in a table, so the table stays within about twice the
  // number of entries, however large the far positions are.
  const std::size_t limit = 2 * entries.size() + 1;
  std::size_t near_count = 0;
  std::size_t highest = 0;
  for (const IndexEntry& entry : entries) {
    if (entry.position() >= limit) continue;
    ++near_count;
    highest = std::max(highest, entry.position());
  }
  std::vector<std::uint32_t> starts(near_count > 0 ? highest + 2 : 0);
  std::vector<std::uint32_t> near(near_count);
  std::vector<std::pair<std::size_t, std::uint32_t>> far;
  far.reserve(entries.size() - near_count);
  for (const IndexEntry& entry : entries) {
    if (entry.position() < limit) ++starts[entry.position() + 1];
  }
  // After the sum, starts[p] counts the entries below p: positions [3,1,3] give counts [0,0,1,0,2]
  // and starts [0,0,1,1,3], so entries 0 and 2 fill near[1] and near[2].
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  for (std::size_t number = 0; number < entries.size(); ++number) {
    const std::size_t position = entries[number].position();
    const auto entry = static_cast<std::uint32_t>(number);
    if (position < limit) {
      near[starts[position]++] = entry;
    } else {
      far.emplace_back(position, entry);
    }
  }
  // Filling moved each start to the next position's: back by one.
  if (!starts.empty()) {
    std::move_backward(starts.begin(), starts.end() - 1, starts.end());
    starts[0] = 0;
  }
  std::sort(far.begin(), far.end());
  std::vector<std::size_t> far_positions(far.size());
  std::vector<std::uint32_t> far_entries(far.size());
  for (std::size_t i = 0; i < far.size(); ++i) {
    far_positions[i] = far[i].first;
    far_entries[i] = far[i].second;
  }
  // All new arrays are built before any member changes, so a throw from an allocation above leaves
  // the index as it was.
  in_order_ = false;
  starts_.swap(starts);
  near_.swap(near);
  far_positions_.swap(far_positions);
  far_.swap(far_entries);
}

EntryNumbers PositionIndex::EntriesAt(const std::vector<IndexEntry>& entries,
                                      std::size_t position) const {
  if (in_order_) {
    const auto first =
        std::partition_point(entries.begin(), entries.end(),
                             [&](const IndexEntry& e) { return e.position() < position; });
    const auto last = std::partition_point(
        first, entries.end(), [&](const IndexEntry& e) { return e.position() == position; });
    return {static_cast<std::uint32_t>(first - entries.begin()),
            static_cast<std::size_t>(last - first)};
  }
  // Positions above the highest near one, even those below the limit, fall through to the far
  // search, which finds nothing for them.
  if (!starts_.empty() && position < starts_.size() - 1) {
    const std::uint32_t first = starts_[position];
    return EntryNumbers(
        std::span<const std::uint32_t>(near_).subspan(first, starts_[position + 1] - first));
  }
  const auto [first, last] =
      std::equal_range(far_positions_.begin(), far_positions_.end(), position);
  return EntryNumbers(std::span<const std::uint32_t>(far_).subspan(
      static_cast<std::size_t>(first - far_positions_.begin()),
      static_cast<std::size_t>(last - first)));
}

void PositionIndex::Clear() {
  in_order_ = true;
  ReleaseMemory(starts_);
  ReleaseMemory(near_);
  ReleaseMemory(far_positions_);
  ReleaseMemory(far_);
}

}  // namespace chatmind
