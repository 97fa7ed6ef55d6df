#include "index/posting_lists.h"

#include <new>

#include "base/release.h"

namespace chatmind {

PostingLists::Grown PostingLists::Grow(std::vector<std::vector<std::uint32_t>>& counts) const {
  std::size_t lists = starts_.empty() ? 0 : starts_.size() - 1;
  for (const auto& count : counts) lists = std::max(lists, count.size());
  Grown grown;
  grown.starts.resize(lists + 1);
  std::size_t total = 0;
  for (std::size_t list = 0; list < lists; ++list) {
    grown.starts[list] = static_cast<std::uint32_t>(total);
    if (list + 1 < starts_.size()) total += starts_[list + 1] - starts_[list];
    for (auto& count : counts) {
      if (list >= count.size()) continue;
      const std::size_t here = count[list];
      count[list] = static_cast<std::uint32_t>(total);
      total += here;
    }
    if (total > UINT32_MAX) throw std::bad_alloc();
  }
  grown.starts[lists] = static_cast<std::uint32_t>(total);
  grown.items.resize(total);
  for (std::size_t list = 0; list + 1 < starts_.size(); ++list) {
    std::copy(items_.begin() + starts_[list], items_.begin() + starts_[list + 1],
              grown.items.begin() + grown.starts[list]);
  }
  return grown;
}

void PostingLists::Clear() {
  ReleaseMemory(starts_);
  ReleaseMemory(items_);
}

}  // namespace chatmind
