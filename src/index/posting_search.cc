#include "index/posting_search.h"

#include <algorithm>

namespace chatmind {
namespace {

constexpr int kNeeded = 2;

// Windows of entry numbers: the first is wide enough for about
// kFirstWindowEntries of the lists' entries, so that an early answer is
// found after a few entries and rare words do not take many windows, each
// of which costs every list a gallop; they double so that a search that
// finds nothing takes few windows; the largest keeps the weights within
// the processor's caches.
constexpr std::size_t kFirstWindowEntries = 64;
constexpr std::uint32_t kSmallestWindow = 256;
constexpr std::uint32_t kLargestWindow = 262144;

// A list is probed rather than walked when it holds this many times more of
// a window's entries than all the other lists together: a probe is a
// binary search, a walk a step of a loop whose branches are foreseen.
constexpr std::size_t kProbeRatio = 16;

constexpr std::size_t kNoCursor = SIZE_MAX;

// Window numbers take the fourteen bits above a weight's two.
constexpr std::uint16_t kWindowNumbers = 1 << 14;

std::size_t SizeOf(const PostingSlice& slice) { return slice.first.size() + slice.second.size(); }

// Calls `visit` once for each distinct entry of the slice.
template <typename Visit>
void ForEachEntry(const PostingSlice& slice, Visit visit) {
  slice.first.ForEach(visit);
  slice.second.ForEach([&](std::uint32_t entry) {
    if (!slice.first.Holds(entry)) visit(entry);
  });
}

bool Holds(const PostingSlice& slice, std::uint32_t entry) {
  return slice.first.Holds(entry) || slice.second.Holds(entry);
}

// The width of the first window: the span of the entries left over how
// many there are, kFirstWindowEntries times.
std::uint32_t FirstWidth(std::span<const PostingCursor> cursors,
                         const std::vector<std::size_t>& waiting) {
  std::uint64_t entries = 0;
  std::uint32_t first = PostingCursor::kEnd;
  std::uint32_t last = 0;
  for (const std::size_t i : waiting) {
    entries += cursors[i].Left();
    first = std::min(first, cursors[i].Head());
    last = std::max(last, cursors[i].Last());
  }
  if (entries == 0) return kSmallestWindow;
  const std::uint64_t width = kFirstWindowEntries * (std::uint64_t{last} - first + 1) / entries;
  return static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(width, kSmallestWindow, kLargestWindow));
}

}  // namespace

std::uint16_t PostingScratch::NextWindow() {
  if (++window_ == kWindowNumbers) {
    std::fill(weights_.begin(), weights_.end(), 0);
    window_ = 1;
  }
  return window_;
}

std::size_t PostingScratch::ProbedSlice(std::span<const PostingCursor> cursors) const {
  std::size_t total = 0;
  std::size_t largest = kNoCursor;
  for (std::size_t i = 0; i < active_.size(); ++i) {
    const std::size_t size = SizeOf(slices_[i]);
    total += size;
    if (cursors[active_[i]].weight() != 1) continue;
    if (largest == kNoCursor || size > SizeOf(slices_[largest])) largest = i;
  }
  if (largest == kNoCursor) return kNoCursor;
  const std::size_t size = SizeOf(slices_[largest]);
  return size > kProbeRatio * (total - size) ? largest : kNoCursor;
}

void PostingScratch::WeighWindow(std::span<const PostingCursor> cursors, std::uint32_t low,
                                 std::uint32_t width) {
  const std::size_t probed = ProbedSlice(cursors);
  if (weights_.size() < width) weights_.resize(width);
  // Copied out of the vectors: a value stored through a pointer could
  // otherwise be any of their fields, to be loaded again at every entry.
  std::uint16_t* const sums = weights_.data();
  const auto window = static_cast<std::uint16_t>(NextWindow() << 2);
  std::vector<std::uint32_t>& candidates = candidates_;
  candidates.clear();
  for (std::size_t i = 0; i < active_.size(); ++i) {
    if (i == probed) continue;
    const int weight = cursors[active_[i]].weight();
    ForEachEntry(slices_[i], [sums, low, window, weight, &candidates](std::uint32_t entry) {
      std::uint16_t& sum = sums[entry - low];
      const int before = (sum & ~3) == window ? sum & 3 : 0;
      if (before >= kNeeded) return;
      const int after = before + weight;
      sum = static_cast<std::uint16_t>(window | std::min(after, kNeeded + 1));
      if (after >= kNeeded) candidates.push_back(entry);
    });
  }
  // An entry that one other list holds once reaches two if the probed list
  // holds it too.
  if (probed != kNoCursor) {
    const std::uint16_t once = window | 1;
    for (std::size_t i = 0; i < active_.size(); ++i) {
      if (i == probed) continue;
      ForEachEntry(slices_[i], [&](std::uint32_t entry) {
        if (sums[entry - low] == once && Holds(slices_[probed], entry)) {
          candidates.push_back(entry);
        }
      });
    }
  }
  std::sort(candidates.begin(), candidates.end());
}

std::uint32_t PostingCursor::Last() const {
  if (head_ == kEnd) return kEnd;
  return std::max(first_at_.at < first_.End().at ? first_.Last() : 0,
                  second_at_.at < second_.End().at ? second_.Last() : 0);
}

void PostingCursor::SkipTo(std::uint32_t target) {
  first_at_ = first_.Seek(first_at_, target);
  second_at_ = second_.Seek(second_at_, target);
  FindHead();
}

PostingSlice PostingCursor::Below(std::uint32_t bound) const {
  return {{first_, first_at_, first_.Seek(first_at_, bound)},
          {second_, second_at_, second_.Seek(second_at_, bound)}};
}

void PostingCursor::SkipPast(const PostingSlice& slice) {
  first_at_ = slice.first.to;
  second_at_ = slice.second.to;
  FindHead();
}

std::uint32_t FindFirstSharedTwice(std::span<PostingCursor> cursors,
                                   const std::function<bool(std::uint32_t)>& accept,
                                   PostingScratch& scratch) {
  // A sentence may bring a cursor for each of a million words: a window
  // takes only those whose head lies in it.
  std::vector<std::size_t>& waiting = scratch.waiting_;
  waiting.clear();
  // What the cursors not used up weigh together: below kNeeded, as for a
  // sentence of one word, no entry is left to find.
  int left = 0;
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    if (cursors[i].Head() == PostingCursor::kEnd) continue;
    waiting.push_back(i);
    left += cursors[i].weight();
  }
  const auto later = [&cursors](std::size_t a, std::size_t b) {
    return cursors[a].Head() > cursors[b].Head();
  };
  std::make_heap(waiting.begin(), waiting.end(), later);

  std::vector<std::size_t>& active = scratch.active_;
  std::vector<PostingSlice>& slices = scratch.slices_;
  std::vector<std::uint32_t>& candidates = scratch.candidates_;
  std::uint32_t width = FirstWidth(cursors, waiting);
  while (left >= kNeeded) {
    const std::uint32_t low = cursors[waiting.front()].Head();
    const std::uint32_t high =
        PostingCursor::kEnd - low > width ? low + width : PostingCursor::kEnd;
    active.clear();
    while (!waiting.empty() && cursors[waiting.front()].Head() < high) {
      std::pop_heap(waiting.begin(), waiting.end(), later);
      active.push_back(waiting.back());
      waiting.pop_back();
    }
    slices.clear();
    for (const std::size_t i : active) slices.push_back(cursors[i].Below(high));
    scratch.WeighWindow(cursors, low, width);

    for (const std::uint32_t entry : candidates) {
      if (!accept(entry)) continue;
      for (const std::size_t i : active) cursors[i].SkipTo(entry);
      return entry;
    }
    for (std::size_t i = 0; i < active.size(); ++i) {
      PostingCursor& cursor = cursors[active[i]];
      cursor.SkipPast(slices[i]);
      if (cursor.Head() == PostingCursor::kEnd) {
        left -= cursor.weight();
        continue;
      }
      waiting.push_back(active[i]);
      std::push_heap(waiting.begin(), waiting.end(), later);
    }
    width = std::min(2 * width, kLargestWindow);
  }
  return PostingCursor::kEnd;
}

}  // namespace chatmind
