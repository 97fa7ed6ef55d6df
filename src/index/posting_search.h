#ifndef CHATMIND_INDEX_POSTING_SEARCH_H_
#define CHATMIND_INDEX_POSTING_SEARCH_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "index/posting_list.h"

namespace chatmind {

// The entries of a cursor below some bound, from its head on: a part of
// each of its two lists.
struct PostingSlice {
  PostingRange first;
  PostingRange second;
};

// Walks a posting list forward: the entries that hold one word, in
// increasing order. The list may be the union of two lists (an entry in
// both counts once), for a word that an entry can hold in two ways.
class PostingCursor {
 public:
  static constexpr std::uint32_t kEnd = PostingList::kEnd;

  // `weight` is what one occurrence of the word counts for; `tag` is the
  // caller's name for the word.
  PostingCursor(PostingList first, PostingList second, int weight, std::size_t tag)
      : first_(first),
        second_(second),
        first_at_(first.Begin()),
        second_at_(second.Begin()),
        weight_(weight),
        tag_(tag) {
    FindHead();
  }

  // The current entry, or kEnd when the list is used up.
  std::uint32_t Head() const { return head_; }

  // Moves to the first entry not below `target`, galloping so that long
  // stretches are skipped in logarithmic time.
  void SkipTo(std::uint32_t target);

  // The entries from the head on that lie below `bound`; the cursor stays.
  PostingSlice Below(std::uint32_t bound) const;

  // Moves past `slice`, which Below gave.
  void SkipPast(const PostingSlice& slice);

  // How many entries are left from the head on, an entry in both lists
  // counted twice, and the last of them (kEnd when none is).
  std::size_t Left() const {
    return first_.End().at - first_at_.at + second_.End().at - second_at_.at;
  }
  std::uint32_t Last() const;

  int weight() const { return weight_; }
  std::size_t tag() const { return tag_; }

 private:
  void FindHead() { head_ = std::min(first_.At(first_at_), second_.At(second_at_)); }

  PostingList first_;
  PostingList second_;
  PostingPlace first_at_;
  PostingPlace second_at_;
  // Kept rather than worked out: the search orders cursors by their heads.
  std::uint32_t head_ = kEnd;
  int weight_;
  std::size_t tag_;
};

// The memory that FindFirstSharedTwice works in, kept from one search to
// the next so that a search neither allocates nor clears it once searches
// have gone as far before. One search at a time may use it.
class PostingScratch {
 private:
  friend std::uint32_t FindFirstSharedTwice(std::span<PostingCursor> cursors,
                                            const std::function<bool(std::uint32_t)>& accept,
                                            PostingScratch& scratch);

  // Starts a window: the number of the window, never zero.
  std::uint16_t NextWindow();

  // Of slices_, the one to probe rather than walk: that of a list of
  // weight one far longer than all the others together; or SIZE_MAX.
  std::size_t ProbedSlice(std::span<const PostingCursor> cursors) const;

  // Fills candidates_, in increasing order, with the entries of slices_
  // (those of cursors[active_[i]] in the window of `width` entries from
  // `low`) that the cursors' weights reach two in.
  void WeighWindow(std::span<const PostingCursor> cursors, std::uint32_t low, std::uint32_t width);

  // What the entries of the window weigh so far: the window's number above
  // two bits of weight. An entry that another window left behind weighs
  // nothing, so no pass clears the weights.
  std::vector<std::uint16_t> weights_;
  std::uint16_t window_ = 0;
  // The cursors not used up, lowest head on top.
  std::vector<std::size_t> waiting_;
  // The cursors with entries in the window, and those entries.
  std::vector<std::size_t> active_;
  std::vector<PostingSlice> slices_;
  // The entries of the window that weigh enough.
  std::vector<std::uint32_t> candidates_;
};

// Returns the first entry, in increasing order, that the cursors' weights
// reach two in and that `accept` takes, or PostingCursor::kEnd; the cursors
// whose Head() is that entry are then the words it holds. Entries are
// weighed window by window, the windows growing from the lowest head, so
// that an early answer costs little and a search that finds nothing costs
// a pass over its lists whose branches the processor foresees; a list far
// longer than the others in a window is probed rather than walked. Moves
// the cursors.
std::uint32_t FindFirstSharedTwice(std::span<PostingCursor> cursors,
                                   const std::function<bool(std::uint32_t)>& accept,
                                   PostingScratch& scratch);

}  // namespace chatmind

#endif  // CHATMIND_INDEX_POSTING_SEARCH_H_
