#include "index/posting_lists.h"

#include <new>

#include "base/release.h"

namespace chatmind {

PostingLists::Grown PostingLists::Grow(std::vector<Part>& parts) const {
  const std::size_t old_lists = ListsLaidOut(groups_, first_runs_);
  std::size_t lists = old_lists;
  for (Part& part : parts) {
    for (std::size_t kind = 0; kind < kSentenceKinds; ++kind) {
      // The counts reach past the last word counted.
      std::vector<Count>& counts = part.counts[kind];
      while (!counts.empty() && counts.back().postings == 0) counts.pop_back();
      if (!counts.empty()) lists = std::max(lists, (counts.size() - 1) * kSentenceKinds + kind + 1);
    }
  }
  // The count of `list` in `part`, or null when the part brings none.
  const auto count_of = [](const Part& part, std::size_t list) -> const Count* {
    const std::vector<Count>& counts = part.counts[list % kSentenceKinds];
    const std::size_t word = list / kSentenceKinds;
    return word < counts.size() && counts[word].postings > 0 ? &counts[word] : nullptr;
  };

  // First pass: which lists hold runs, how many runs they all take, and a
  // Fill for each list a part brings postings to, which holds how many
  // postings and runs it brings until it is given its places: so the
  // counts go before the lists take their room.
  Grown grown;
  const std::size_t groups = (lists + kGroupLists - 1) / kGroupLists;
  grown.groups.resize(groups);
  for (Part& part : parts) {
    part.filled.resize(groups);
    part.fills.reserve(part.lists);
  }
  std::size_t held = 0;
  std::size_t runs = 0;
  for (std::size_t list = 0; list < lists; ++list) {
    std::size_t list_runs = RunsOf(list).count;
    for (Part& part : parts) {
      const Count* count = count_of(part, list);
      LayOut(part.filled, list, part.fills.size(), count != nullptr);
      if (count == nullptr) continue;
      const std::uint32_t count_runs = std::uint32_t{count->more_runs} + 1;
      // High bits that the first posting's are not: the last posting's,
      // unless the part's postings of the list take only one run.
      const auto unlike_first =
          static_cast<std::uint16_t>(count->more_runs > 0 ? count->high : count->high + 1);
      part.fills.push_back({count->postings, count_runs, unlike_first});
      list_runs += count_runs;
    }
    LayOut(grown.groups, list, held, list_runs > 0);
    if (list_runs == 0) continue;
    ++held;
    runs += list_runs;
    if (runs >= UINT32_MAX) throw std::bad_alloc();
  }
  // The counts lie in the heaps of the threads that counted, which would
  // keep their pages while the lists take theirs.
  for (Part& part : parts) {
    for (std::vector<Count>& counts : part.counts) ReleaseMemory(counts);
  }
  ReturnFreePages();

  // Where a quarter of the lists or more hold postings, each list gets its
  // start, and a look-up reads one place instead of two; the bits would
  // save little there.
  const bool every_list = held * kDenseShare >= lists;
  grown.first_runs.resize((every_list ? lists : held) + 1);
  grown.highs.resize(runs);
  grown.bounds.resize(runs + 1);

  // Second pass: the old runs in their new places, and each fill's.
  std::vector<std::size_t> next_fills(parts.size());
  std::size_t total = 0;
  std::uint32_t run = 0;
  std::size_t n = 0;
  for (std::size_t list = 0; list < lists; ++list) {
    if (every_list) {
      grown.first_runs[list] = run;
    } else if (!Held(grown.groups, list)) {
      continue;
    } else {
      grown.first_runs[n++] = run;
    }
    if (const Runs old = RunsOf(list); old.count > 0) {
      const std::uint32_t shift = static_cast<std::uint32_t>(total) - bounds_[old.first];
      for (std::uint32_t i = 0; i < old.count; ++i) {
        grown.highs[run + i] = highs_[old.first + i];
        grown.bounds[run + i] = bounds_[old.first + i] + shift;
      }
      total += bounds_[old.first + old.count] - bounds_[old.first];
      run += old.count;
    }
    for (std::size_t part = 0; part < parts.size(); ++part) {
      if (!Held(parts[part].filled, list)) continue;
      Fill& fill = parts[part].fills[next_fills[part]++];
      const std::uint32_t postings = fill.next;
      const std::uint32_t fill_runs = fill.run;
      fill.next = static_cast<std::uint32_t>(total);
      fill.run = run;
      run += fill_runs;
      total += postings;
    }
    // The bounds are 32-bit numbers.
    if (total >= UINT32_MAX) throw std::bad_alloc();
  }
  grown.first_runs.back() = run;
  if (every_list) ReleaseMemory(grown.groups);
  grown.bounds[runs] = static_cast<std::uint32_t>(total);
  grown.lows.resize(total);
  for (std::size_t list = 0; list < old_lists; ++list) {
    const Runs old = RunsOf(list);
    if (old.count == 0) continue;
    std::copy(
        lows_.begin() + bounds_[old.first], lows_.begin() + bounds_[old.first + old.count],
        grown.lows.begin() + grown.bounds[RunsIn(grown.groups, grown.first_runs, list).first]);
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
  ReleaseMemory(groups_);
  ReleaseMemory(first_runs_);
  ReleaseMemory(highs_);
  ReleaseMemory(bounds_);
  ReleaseMemory(lows_);
}

}  // namespace chatmind
