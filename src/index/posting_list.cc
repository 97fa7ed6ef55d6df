/*
 * Searches and builds the run-split lists declared with PostingList. Seek finds the first run
 * whose high bits reach the target, then gallops through that run's lows before bisecting. Holds
 * looks only in the run of the number's own high bits. OwnedPostingList appends numbers one at a
 * time, opening a run whenever the high bits change.
 */
#include "index/posting_list.h"

namespace chatmind {

PostingPlace PostingList::Seek(PostingPlace from, std::uint32_t target) const {
  const std::uint32_t high = target >> 16;
  const std::uint32_t run = RunFrom(from.run, high);
  if (run == runs_) return End();
  // A run of higher bits holds nothing below the target; a place in an
  // earlier run lies before this run's first index.
  if (run > from.run) from = {bounds_[run], run};
  if (highs_[run] > high) return from;
  const auto low = static_cast<std::uint16_t>(target);
  const std::size_t end = bounds_[run + 1];
  std::size_t step = 1;
  std::size_t below = from.at;
  std::size_t above = from.at;
  // Steps of 1, 2, 4 and so on bracket the first low not below `low` between `below` and `above`,
  // so a nearby answer costs few probes.
  while (above < end && lows_[above] < low) {
    below = above + 1;
    above += step;
    step *= 2;
  }
  above = std::min(above, end);
  const std::uint16_t* found = std::lower_bound(lows_ + below, lows_ + above, low);
  // A result at `end` is moved by Settle into the next run, or to End.
  return Settle({static_cast<std::size_t>(found - lows_), run});
}

bool PostingList::Holds(std::size_t begin, std::size_t end, std::uint32_t number) const {
  const std::uint32_t run = RunFrom(0, number >> 16);
  if (run == runs_ || highs_[run] != number >> 16) return false;
  // Clipped to this run's indices, where every number shares the high bits just checked.
  const std::size_t first = std::max<std::size_t>(begin, bounds_[run]);
  const std::size_t last = std::min<std::size_t>(end, bounds_[run + 1]);
  return first < last &&
         std::binary_search(lows_ + first, lows_ + last, static_cast<std::uint16_t>(number));
}

OwnedPostingList::OwnedPostingList(std::span<const std::uint32_t> numbers,
                                   std::pmr::memory_resource* memory)
    : OwnedPostingList(memory) {
  lows_.reserve(numbers.size());
  for (const std::uint32_t number : numbers) push_back(number);
}

void OwnedPostingList::push_back(std::uint32_t number) {
  const auto high = static_cast<std::uint16_t>(number >> 16);
  // A new run starts where the last one ends.
  if (highs_.empty() || highs_.back() != high) {
    highs_.push_back(high);
    // bounds_ starts as {0}, so pushing 0x10002 first gives highs {1} and bounds {0, 0}, then {0,
    // 1}.
    bounds_.push_back(bounds_.back());
  }
  lows_.push_back(static_cast<std::uint16_t>(number));
  bounds_.back() = static_cast<std::uint32_t>(lows_.size());
}

}  // namespace chatmind
