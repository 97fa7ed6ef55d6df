#ifndef CHATMIND_INDEX_POSTING_LISTS_H_
#define CHATMIND_INDEX_POSTING_LISTS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/parallel_chunks.h"
#include "text/sentence_kind.h"

namespace chatmind {

// For each SentenceKind and word id, the numbers of the items (index
// entries, rules) of that kind that hold the word, in the order added.
//
// All lists lie in one array, each list after the one before it, found
// through an array of starts: a mind of a million pairs holds millions of
// postings, and one vector per list would cost an allocation, a header and
// spare room for each. Postings come in batches, whose lists are counted
// first and then filled in place.
class PostingLists {
 public:
  // Appends a batch of postings in `parts` parts: `emit(part, add)` gives
  // each posting of the part, in order, as add(kind, word, item), as often
  // as it is asked and always alike; the parts may be asked for at the same
  // time, on up to `threads` threads. Items must increase through the
  // batch, part after part, and lie above every item held. Throws
  // std::bad_alloc, changing nothing, when memory runs out or the postings
  // would not fit 32-bit numbers.
  template <class Emit>
  void Append(std::size_t parts, std::size_t threads, Emit&& emit) {
    // First pass: how many postings each part brings to each list.
    std::vector<std::vector<std::uint32_t>> places(parts);
    RunChunks(parts, threads, [&](std::size_t part) {
      std::vector<std::uint32_t>& count = places[part];
      emit(part, [&count](SentenceKind kind, std::uint32_t word, std::uint32_t) {
        const std::size_t list = ListOf(kind, word);
        if (list >= count.size()) count.resize(std::max(list + 1, 2 * count.size()));
        ++count[list];
      });
    });
    Grown grown = Grow(places);
    // Second pass: each part fills its own places.
    RunChunks(parts, threads, [&](std::size_t part) {
      std::vector<std::uint32_t>& next = places[part];
      std::uint32_t* items = grown.items.data();
      emit(part, [&next, items](SentenceKind kind, std::uint32_t word, std::uint32_t item) {
        items[next[ListOf(kind, word)]++] = item;
      });
    });
    starts_.swap(grown.starts);
    items_.swap(grown.items);
  }

  std::span<const std::uint32_t> Find(SentenceKind kind, std::uint32_t word) const {
    const std::size_t list = ListOf(kind, word);
    if (list + 1 >= starts_.size()) return {};
    return std::span<const std::uint32_t>(items_).subspan(starts_[list],
                                                          starts_[list + 1] - starts_[list]);
  }

  void Clear();

 private:
  struct Grown {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> items;
  };

  static std::size_t ListOf(SentenceKind kind, std::uint32_t word) {
    return static_cast<std::size_t>(word) * kSentenceKinds + SentenceKindIndex(kind);
  }

  // Lays out the lists grown by a batch whose parts bring `counts[part][list]`
  // postings to each list: the old items are copied to their new places,
  // and each count turns into the place where that part writes next.
  Grown Grow(std::vector<std::vector<std::uint32_t>>& counts) const;

  // List l is items_[starts_[l], starts_[l + 1]); empty while nothing is held.
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> items_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_POSTING_LISTS_H_
