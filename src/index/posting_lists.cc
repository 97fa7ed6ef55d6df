#include "index/posting_lists.h"

#include <new>

#include "base/release.h"

namespace chatmind {

PostingLists::Grown PostingLists::Grow(std::vector<Part>& parts) const {
  const std::size_t old_lists = first_runs_.empty() ? 0 : first_runs_.size() - 1;
  std::size_t lists = old_lists;
  for (Part& part : parts) {
    for (std::size_t kind = 0; kind < kSentenceKinds; ++kind) {
      // Counting grew the counts ahead of the words.
      std::vector<std::uint32_t>& counts = part.counts[kind];
      while (!counts.empty() && counts.back() == 0) counts.pop_back();
      if (!counts.empty()) lists = std::max(lists, (counts.size() - 1) * kSentenceKinds + kind + 1);
    }
  }
  const auto old_runs = [&](std::size_t list) {
    return list < old_lists ? first_runs_[list + 1] - first_runs_[list] : 0;
  };
  // The count of `list` in `part`, or null when the part brings none.
  const auto count_of = [](Part& part, std::size_t list) -> std::uint32_t* {
    std::vector<std::uint32_t>& counts = part.counts[list % kSentenceKinds];
    const std::size_t word = list / kSentenceKinds;
    return word < counts.size() && counts[word] > 0 ? &counts[word] : nullptr;
  };
  const auto runs_set_aside = [](const Part& part, std::uint32_t count) {
    return std::min(count, part.last_high - part.first_high + 1);
  };

  Grown grown;
  grown.first_runs.resize(lists + 1);
  std::vector<std::size_t> fills(parts.size());
  std::size_t runs = 0;
  for (std::size_t list = 0; list < lists; ++list) {
    grown.first_runs[list] = static_cast<std::uint32_t>(runs);
    runs += old_runs(list);
    for (std::size_t part = 0; part < parts.size(); ++part) {
      const std::uint32_t* count = count_of(parts[part], list);
      if (count == nullptr) continue;
      runs += runs_set_aside(parts[part], *count);
      ++fills[part];
    }
    if (runs >= UINT32_MAX) throw std::bad_alloc();
  }
  grown.first_runs[lists] = static_cast<std::uint32_t>(runs);
  grown.highs.resize(runs);
  grown.bounds.resize(runs + 1, kUnused);
  for (std::size_t part = 0; part < parts.size(); ++part) parts[part].fills.reserve(fills[part]);

  std::size_t total = 0;
  for (std::size_t list = 0; list < lists; ++list) {
    std::uint32_t run = grown.first_runs[list];
    if (const std::uint32_t old = old_runs(list); old > 0) {
      const std::uint32_t first = first_runs_[list];
      const std::uint32_t shift = static_cast<std::uint32_t>(total) - bounds_[first];
      for (std::uint32_t i = 0; i < old; ++i) {
        grown.highs[run + i] = highs_[first + i];
        grown.bounds[run + i] = bounds_[first + i] + shift;
      }
      total += bounds_[first + old] - bounds_[first];
      run += old;
    }
    for (Part& part : parts) {
      std::uint32_t* count = count_of(part, list);
      if (count == nullptr) continue;
      const std::uint32_t postings = *count;
      *count = static_cast<std::uint32_t>(part.fills.size());
      part.fills.push_back({static_cast<std::uint32_t>(total), run, kNoHigh});
      run += runs_set_aside(part, postings);
      total += postings;
    }
    // Below UINT32_MAX, so that no run's bound is kUnused.
    if (total >= UINT32_MAX) throw std::bad_alloc();
  }
  grown.bounds[runs] = static_cast<std::uint32_t>(total);
  grown.lows.resize(total);
  for (std::size_t list = 0; list < old_lists; ++list) {
    const std::uint32_t first = first_runs_[list];
    std::copy(lows_.begin() + bounds_[first], lows_.begin() + bounds_[first + old_runs(list)],
              grown.lows.begin() + grown.bounds[grown.first_runs[list]]);
  }
  return grown;
}

void PostingLists::Compact(Grown& grown) {
  const std::size_t lists = grown.first_runs.size() - 1;
  std::uint32_t kept = 0;
  std::uint32_t run = 0;
  for (std::size_t list = 0; list < lists; ++list) {
    const std::uint32_t end = grown.first_runs[list + 1];
    const std::uint32_t first = kept;
    grown.first_runs[list] = first;
    for (; run < end; ++run) {
      if (grown.bounds[run] == kUnused) continue;
      if (kept > first && grown.highs[kept - 1] == grown.highs[run]) continue;
      grown.highs[kept] = grown.highs[run];
      grown.bounds[kept] = grown.bounds[run];
      ++kept;
    }
  }
  grown.first_runs[lists] = kept;
  grown.bounds[kept] = grown.bounds[run];
  grown.highs.resize(kept);
  grown.bounds.resize(kept + 1);
}

void PostingLists::Clear() {
  ReleaseMemory(first_runs_);
  ReleaseMemory(highs_);
  ReleaseMemory(bounds_);
  ReleaseMemory(lows_);
}

}  // namespace chatmind
