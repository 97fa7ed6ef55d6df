#ifndef CHATMIND_INDEX_POSTING_LISTS_H_
#define CHATMIND_INDEX_POSTING_LISTS_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/parallel_chunks.h"
#include "base/prefetch.h"
#include "base/uninitialized_allocator.h"
#include "index/posting_list.h"
#include "text/sentence_kind.h"

namespace chatmind {

// For each SentenceKind and word id, the numbers of the items (index
// entries, rules) of that kind that hold the word, in the order added.
//
// All lists lie in one array of PostingList lows, each list after the one
// before it, and their run bounds in another, found through an array of
// where each list's bounds begin: a mind of a million pairs holds millions
// of postings, and one vector per list would cost an allocation, a header
// and spare room for each. Postings come in batches, whose lists are
// counted first and then filled in place.
class PostingLists {
 public:
  // Appends a batch of postings in `parts` parts: `emit(part, add, last)`
  // gives each posting of the part, in order, as add(kind, word, item), as
  // often as it is asked and always alike; `last` is true when the part is
  // not asked for again, so that what it reads may go as it goes. The parts
  // may be asked for at the same time, on up to `threads` threads. Every
  // word is below `words`; items must increase through the batch, part
  // after part, and lie above every item held. Throws std::bad_alloc,
  // changing nothing, when memory runs out or the postings would not fit
  // 32-bit numbers.
  template <class Emit>
  void Append(std::size_t parts, std::size_t threads, std::size_t words, Emit&& emit) {
    // First pass: how many postings and runs each part brings to each list.
    std::vector<Part> counted(parts);
    RunChunks(parts, threads, [&](std::size_t part) {
      Part& own = counted[part];
      // At their size: grown as words came, they took a quarter more.
      for (std::vector<Count>& counts : own.counts) counts.resize(words);
      struct Pending {
        std::uint32_t word;
        std::uint16_t high;
        std::uint8_t kind;
      };
      const auto count = [&own](const Pending& pending) {
        Count& counted_here = own.counts[pending.kind][pending.word];
        // Without branches: whether a posting starts a list or a run is
        // as likely as not.
        const bool first = counted_here.postings == 0;
        const bool new_run = !first & (counted_here.high != pending.high);
        own.lists += first ? 1 : 0;
        counted_here.more_runs = static_cast<std::uint16_t>(counted_here.more_runs + new_run);
        counted_here.high = pending.high;
        ++counted_here.postings;
      };
      Delayed<Pending> delayed;
      emit(
          part,
          [&](SentenceKind kind, std::uint32_t word, std::uint32_t item) {
            const std::size_t k = SentenceKindIndex(kind);
            PrefetchLine(&own.counts[k][word]);
            delayed.Push(
                {word, static_cast<std::uint16_t>(item >> 16), static_cast<std::uint8_t>(k)},
                count);
          },
          /*last=*/false);
      delayed.Drain(count);
    });
    Grown grown = Grow(counted);
    // Second pass: each part fills its own places; a run is started by its
    // first posting.
    RunChunks(parts, threads, [&](std::size_t part) {
      Part& own = counted[part];
      std::uint16_t* lows = grown.lows.data();
      std::uint16_t* highs = grown.highs.data();
      std::uint32_t* bounds = grown.bounds.data();
      struct Pending {
        Fill* fill;
        std::uint32_t item;
      };
      const auto file = [&](const Pending& pending) {
        Fill& fill = *pending.fill;
        const auto high = static_cast<std::uint16_t>(pending.item >> 16);
        if (fill.high != high) {
          highs[fill.run] = high;
          bounds[fill.run++] = fill.next;
          fill.high = high;
        }
        lows[fill.next++] = static_cast<std::uint16_t>(pending.item);
      };
      Delayed<Pending> delayed;
      emit(
          part,
          [&](SentenceKind kind, std::uint32_t word, std::uint32_t item) {
            // The part's fills are in the order of their lists.
            Fill* fill = &own.fills[HeldBefore(own.filled, ListOf(kind, word))];
            PrefetchLine(fill);
            delayed.Push({fill, item}, file);
          },
          /*last=*/true);
      delayed.Drain(file);
    });
    Compact(grown);
    groups_.swap(grown.groups);
    first_runs_.swap(grown.first_runs);
    highs_.swap(grown.highs);
    bounds_.swap(grown.bounds);
    lows_.swap(grown.lows);
  }

  PostingList Find(SentenceKind kind, std::uint32_t word) const {
    const Runs runs = RunsOf(ListOf(kind, word));
    if (runs.count == 0) return {};
    return {lows_.data(), highs_.data() + runs.first, bounds_.data() + runs.first, runs.count};
  }

  void Clear();

 private:
  // Where each list's runs start. Most of a mind's lists are empty (a word
  // stands in sentences of one or two kinds of seven; the rules' lists hold
  // the few words of the rules), and a start for every list takes 28 bytes
  // a word. Such lists are laid out with a bit for each list, 64 lists to a
  // group with how many lists before the group hold any, and a start for
  // each list that does. Lists of which a quarter or more hold postings
  // keep a start for every list, and `groups` is empty.
  static constexpr std::size_t kGroupLists = 64;
  static constexpr std::size_t kDenseShare = 4;
  struct Group {
    std::uint64_t held = 0;
    std::uint32_t before = 0;
  };
  struct Runs {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  // Both passes meet the lists in no order that a cache foresees: each
  // posting's places are asked for when it comes, and it is counted or
  // filed this many postings later.
  static constexpr std::size_t kDelay = 16;

  // The last kDelay postings of a pass, each handed on kDelay postings after
  // it came, in the order they came.
  template <class Pending>
  class Delayed {
   public:
    // Keeps `pending`, first handing `handle` the one kept kDelay ago.
    template <class Handle>
    void Push(const Pending& pending, Handle&& handle) {
      Pending& slot = kept_[pushed_ % kDelay];
      if (pushed_ >= kDelay) handle(slot);
      slot = pending;
      ++pushed_;
    }
    // Hands `handle` the ones still kept, in order.
    template <class Handle>
    void Drain(Handle&& handle) {
      for (std::size_t i = pushed_ > kDelay ? pushed_ - kDelay : 0; i < pushed_; ++i) {
        handle(kept_[i % kDelay]);
      }
      pushed_ = 0;
    }

   private:
    std::array<Pending, kDelay> kept_{};
    std::size_t pushed_ = 0;
  };

  // Where a part writes the postings of one list: the index of the next,
  // the run that a posting of other high bits than the last starts, and
  // those bits (before the first, bits that the first posting's are not).
  // Packed: a million-pair mind files through a million of them at its
  // peak of memory.
#pragma pack(push, 2)
  struct Fill {
    std::uint32_t next;
    std::uint32_t run;
    std::uint16_t high;
  };
#pragma pack(pop)
  // What a part brings to one list: how many postings, and in how many
  // runs: the high bits of the last posting counted, and the runs after the
  // first, which are fewer than the 65,536 values of the high bits.
  struct Count {
    std::uint32_t postings = 0;
    std::uint16_t high = 0;
    std::uint16_t more_runs = 0;
  };
  // What a part brings to the lists. `counts`, by kind and word, until the
  // lists are laid out. Then `filled` says, a bit for each list, which lists
  // the part brings postings to, and `fills` writes them, in the order of
  // the lists: while the part files, it keeps sixteen bytes for 64 lists
  // where its counts take eight bytes a list.
  struct Part {
    std::array<std::vector<Count>, kSentenceKinds> counts;
    // How many lists the part brings postings to.
    std::size_t lists = 0;
    std::vector<Group> filled;
    std::vector<Fill> fills;
  };
  // Every low is written by a fill or copied from the old lists.
  using Lows = std::vector<std::uint16_t, UninitializedAllocator<std::uint16_t>>;
  // The lists as a batch grows them, in the layout of groups_, first_runs_,
  // highs_, bounds_ and lows_.
  struct Grown {
    std::vector<Group> groups;
    std::vector<std::uint32_t> first_runs;
    std::vector<std::uint16_t> highs;
    std::vector<std::uint32_t> bounds;
    Lows lows;
  };

  static std::size_t ListOf(SentenceKind kind, std::uint32_t word) {
    return static_cast<std::size_t>(word) * kSentenceKinds + SentenceKindIndex(kind);
  }

  // The runs of `list` in lists laid out by `groups` and `first_runs`; none
  // when it holds no posting.
  static Runs RunsIn(const std::vector<Group>& groups, const std::vector<std::uint32_t>& first_runs,
                     std::size_t list) {
    if (groups.empty()) {
      if (list + 1 >= first_runs.size()) return {};
      return {first_runs[list], first_runs[list + 1] - first_runs[list]};
    }
    if (!Held(groups, list)) return {};
    const std::size_t n = HeldBefore(groups, list);
    return {first_runs[n], first_runs[n + 1] - first_runs[n]};
  }
  static bool Held(const std::vector<Group>& groups, std::size_t list) {
    const std::size_t group = list / kGroupLists;
    return group < groups.size() && (groups[group].held >> (list % kGroupLists) & 1) != 0;
  }
  // Lays out `list` in `groups`, lists in order: whether it is held, and at
  // the start of a group, how many lists before it are.
  static void LayOut(std::vector<Group>& groups, std::size_t list, std::size_t held_before,
                     bool held) {
    Group& group = groups[list / kGroupLists];
    if (list % kGroupLists == 0) group.before = static_cast<std::uint32_t>(held_before);
    if (held) group.held |= std::uint64_t{1} << (list % kGroupLists);
  }
  // How many of the lists before `list` that `groups` lays out are held.
  static std::size_t HeldBefore(const std::vector<Group>& groups, std::size_t list) {
    const Group& group = groups[list / kGroupLists];
    const std::uint64_t below = (std::uint64_t{1} << (list % kGroupLists)) - 1;
    return group.before + static_cast<std::size_t>(std::popcount(group.held & below));
  }
  // How many lists the layout spans; those beyond are empty.
  static std::size_t ListsLaidOut(const std::vector<Group>& groups,
                                  const std::vector<std::uint32_t>& first_runs) {
    if (!groups.empty()) return groups.size() * kGroupLists;
    return first_runs.empty() ? 0 : first_runs.size() - 1;
  }
  Runs RunsOf(std::size_t list) const { return RunsIn(groups_, first_runs_, list); }

  // Lays out the lists grown by a batch whose parts bring what `parts`
  // counted: the old postings and their runs are copied to their new
  // places, and each part gets a Fill for each list it brings postings to,
  // and gives up its counts: the runs that it counts are set aside for it.
  Grown Grow(std::vector<Part>& parts) const;
  // Joins each list's neighbouring runs of the same high bits, which parts
  // and batches leave.
  static void Compact(Grown& grown);

  // The runs of list l (ListOf), or of the n-th list that holds postings
  // when `groups_` says which, are those from first_runs_[l or n] to the
  // next start: run r holds the lows at lows_[bounds_[r], bounds_[r + 1]),
  // whose high bits are highs_[r]. The end of one list is the start of the
  // next. Empty while nothing is held.
  std::vector<Group> groups_;
  std::vector<std::uint32_t> first_runs_;
  std::vector<std::uint16_t> highs_;
  std::vector<std::uint32_t> bounds_;
  Lows lows_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_POSTING_LISTS_H_
