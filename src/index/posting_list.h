#ifndef CHATMIND_INDEX_POSTING_LIST_H_
#define CHATMIND_INDEX_POSTING_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory_resource>
#include <span>
#include <vector>

namespace chatmind {

// A place in a PostingList: the index of a number and the list's run that
// holds it.
struct PostingPlace {
  std::size_t at = 0;
  std::uint32_t run = 0;
};

// A view of increasing 32-bit numbers (entries, rules), each kept as its low
// 16 bits, in runs of the numbers that share their high 16 bits: the lows of
// run r lie at lows[bounds[r], bounds[r + 1]), and highs[r] are its high
// bits. Half the bytes of plain numbers, and still searched by bisection: a
// mind of a million pairs holds nine million postings. Only runs that hold
// a number are kept, so a rare word's list stays short.
class PostingList {
 public:
  static constexpr std::uint32_t kEnd = UINT32_MAX;

  PostingList() = default;
  // `highs` holds `runs` increasing values, `bounds` runs + 1 indices into
  // `lows`; no run is empty.
  PostingList(const std::uint16_t* lows, const std::uint16_t* highs, const std::uint32_t* bounds,
              std::uint32_t runs)
      : lows_(lows), highs_(highs), bounds_(bounds), runs_(runs) {}

  bool empty() const { return runs_ == 0; }
  std::size_t size() const { return empty() ? 0 : bounds_[runs_] - bounds_[0]; }
  PostingPlace Begin() const { return {empty() ? 0 : bounds_[0], 0}; }
  PostingPlace End() const { return {empty() ? 0 : bounds_[runs_], runs_}; }
  // The number at `place`, or kEnd at End().
  std::uint32_t At(PostingPlace place) const {
    return place.run < runs_ ? std::uint32_t{highs_[place.run]} << 16 | lows_[place.at] : kEnd;
  }
  std::uint32_t Last() const { return empty() ? kEnd : At({bounds_[runs_] - 1, runs_ - 1}); }
  // The place after `place`.
  PostingPlace Next(PostingPlace place) const { return Settle({place.at + 1, place.run}); }
  // The first place at or after `from` whose number is not below `target`,
  // galloping so that long stretches are skipped in logarithmic time.
  PostingPlace Seek(PostingPlace from, std::uint32_t target) const;
  // Calls `visit` with each number from `from` up to the index `end`.
  template <class Visit>
  void ForEach(PostingPlace from, std::size_t end, Visit&& visit) const {
    // Kept in locals: `visit` may store anywhere, for all the compiler knows,
    // and the list's fields would be loaded again for every number.
    const std::uint16_t* const lows = lows_;
    const std::uint16_t* const highs = highs_;
    const std::uint32_t* const bounds = bounds_;
    for (std::uint32_t run = from.run; from.at < end; ++run) {
      const std::size_t stop = std::min<std::size_t>(end, bounds[run + 1]);
      const std::uint32_t high = std::uint32_t{highs[run]} << 16;
      for (const std::uint16_t* low = lows + from.at; low != lows + stop; ++low) visit(high | *low);
      from.at = stop;
    }
  }
  // True when `number` lies at an index in [begin, end).
  bool Holds(std::size_t begin, std::size_t end, std::uint32_t number) const;

  // Gives the numbers in order, for a range-based for.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const PostingList* list, PostingPlace place) : list_(list), place_(place) {}
    std::uint32_t operator*() const { return list_->At(place_); }
    Iterator& operator++() { return place_ = list_->Next(place_), *this; }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(Iterator a, Iterator b) { return a.place_.at == b.place_.at; }

   private:
    const PostingList* list_ = nullptr;
    PostingPlace place_;
  };
  Iterator begin() const { return {this, Begin()}; }
  Iterator end() const { return {this, End()}; }

 private:
  // Moves the run of `place` forward to the run its index lies in.
  PostingPlace Settle(PostingPlace place) const {
    while (place.run < runs_ && place.at >= bounds_[place.run + 1]) ++place.run;
    return place;
  }
  // The first of the runs from `from` on whose high bits are not below
  // `high`.
  std::uint32_t RunFrom(std::uint32_t from, std::uint32_t high) const {
    return static_cast<std::uint32_t>(std::lower_bound(highs_ + from, highs_ + runs_, high) -
                                      highs_);
  }

  const std::uint16_t* lows_ = nullptr;
  const std::uint16_t* highs_ = nullptr;
  const std::uint32_t* bounds_ = nullptr;
  std::uint32_t runs_ = 0;
};

// The numbers of a list from one place up to another.
struct PostingRange {
  PostingList list;
  PostingPlace from;
  PostingPlace to;

  std::size_t size() const { return to.at - from.at; }
  template <class Visit>
  void ForEach(Visit&& visit) const {
    list.ForEach(from, to.at, visit);
  }
  bool Holds(std::uint32_t number) const { return list.Holds(from.at, to.at, number); }
};

// A PostingList of its own, made from plain increasing numbers, for the
// short lists that a search makes as it goes.
class OwnedPostingList {
 public:
  explicit OwnedPostingList(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : lows_(memory), highs_(memory), bounds_(1, 0, memory) {}
  // Copies `numbers`, which must increase.
  OwnedPostingList(std::span<const std::uint32_t> numbers,
                   std::pmr::memory_resource* memory = std::pmr::get_default_resource());
  // Appends `number`, which must lie above every number held.
  void push_back(std::uint32_t number);
  PostingList view() const {
    return {lows_.data(), highs_.data(), bounds_.data(), static_cast<std::uint32_t>(highs_.size())};
  }

 private:
  std::pmr::vector<std::uint16_t> lows_;
  std::pmr::vector<std::uint16_t> highs_;
  std::pmr::vector<std::uint32_t> bounds_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_POSTING_LIST_H_
