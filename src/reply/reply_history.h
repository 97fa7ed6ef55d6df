#ifndef CHATMIND_REPLY_REPLY_HISTORY_H_
#define CHATMIND_REPLY_REPLY_HISTORY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chatmind {

// The lists of stock phrases that are given in list order.
enum class StockList : std::uint8_t { kEscape, kInitial };

// One conversation's replies since its last fallback, in the order given,
// with a constant-time membership test. Its last reply is the
// conversation's LastReply, which the next line of the user answers. The
// replies are distinct: a strategy never gives one that is here, and a
// fallback empties the history before it is recorded.
class ReplyHistory {
 public:
  ReplyHistory() = default;
  ReplyHistory(const ReplyHistory&) = default;
  ReplyHistory& operator=(const ReplyHistory& other);
  ReplyHistory(ReplyHistory&&) noexcept = default;
  ReplyHistory& operator=(ReplyHistory&&) noexcept = default;

  // True when `reply` was given since the last Clear.
  bool Contains(std::string_view reply) const;

  // Records `reply`, which must not be empty, as the latest. When memory
  // runs out (std::bad_alloc) nothing changes.
  void Add(std::string_view reply);

  // Forgets the replies; LastReply goes too.
  void Clear();

  // The latest reply; empty before the first. Valid until the next Add or
  // Clear.
  std::string_view LastReply() const {
    return ends_.empty() ? std::string_view() : Text(ends_.size() - 1);
  }

  std::size_t size() const { return ends_.size(); }

  // Where the replies come from: the same while new replies are only added
  // after them (in copies too), and new, unlike any other history's in
  // this process, whenever one is forgotten or given again. Histories of
  // one lineage begin alike: the shorter one's replies are the first of the
  // longer one's.
  std::uint64_t lineage() const { return lineage_; }

  // Asks the processor to start bringing the history into its cache: a
  // reply is about to consult it, and a conversation's history is mostly
  // cold when its next line comes. Changes nothing.
  void Prefetch() const;

  // The replies in the order given, valid until the next Add or Clear.
  std::vector<std::string_view> Replies() const;

  // Reply `number` (less than size()), counted from the first given; valid
  // until the next Add or Clear.
  std::string_view Text(std::size_t number) const {
    const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
    return std::string_view(texts_.data() + begin, ends_[number] - begin);
  }

  // How many phrases at the head of `list`, in the version `version` of the
  // lists, are known to be given (or empty): a walk for the first one not
  // given can start after them. 0 when nothing is known.
  std::size_t GivenHead(StockList list, std::uint64_t version) const;

  // Records that the first `count` phrases of `list`, in the version
  // `version` of the lists, are given (or empty). Only Clear makes a
  // reply not given, and it forgets this too.
  void RememberGivenHead(StockList list, std::uint64_t version, std::size_t count);

 private:
  struct Head {
    std::uint64_t version = 0;
    std::size_t count = 0;
  };

  static std::uint64_t NewLineage();

  // The slot of `reply`, which hashes to `hash`: the one that holds it, or
  // the empty one where it would go.
  std::size_t SlotOf(std::string_view reply, std::uint64_t hash) const;

  // The replies back to back, in the order given, and where each ends: a
  // reply found in the table is compared where the others are, not in a
  // string of its own somewhere on the heap, since a conversation's
  // history is mostly cold when its next line comes.
  std::string texts_;
  std::vector<std::uint32_t> ends_;
  // Open addressing over the replies, at most half full: a slot holds the
  // high half of its reply's hash and, below it, the reply's number plus
  // one (0: empty). A lookup that finds nothing, the common case, then
  // reads one slot or a few neighbours, where a node-based set would
  // chase pointers to nodes spread over the heap.
  std::vector<std::uint64_t> slots_;
  // By StockList. Version 0 is no version of any lists.
  std::array<Head, 2> given_heads_{};
  std::uint64_t lineage_ = NewLineage();
};

}  // namespace chatmind

#endif  // CHATMIND_REPLY_REPLY_HISTORY_H_
