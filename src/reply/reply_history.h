#ifndef CHATMIND_REPLY_REPLY_HISTORY_H_
#define CHATMIND_REPLY_REPLY_HISTORY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_set.h"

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
  ReplyHistory(const ReplyHistory& other);
  ReplyHistory& operator=(const ReplyHistory& other);
  ReplyHistory(ReplyHistory&&) noexcept = default;
  ReplyHistory& operator=(ReplyHistory&&) noexcept = default;

  // True when `reply` was given since the last Clear.
  bool Contains(std::string_view reply) const { return members_.contains(reply); }

  // Records `reply`, which must not be empty, as the latest. When memory
  // runs out (std::bad_alloc) nothing changes.
  void Add(std::string_view reply);

  // Forgets the replies; LastReply goes too.
  void Clear();

  // The latest reply; empty before the first.
  std::string_view LastReply() const {
    return order_.empty() ? std::string_view() : std::string_view(*order_.back());
  }

  std::size_t size() const { return order_.size(); }

  // The replies in the order given.
  std::vector<std::string_view> Replies() const;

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

  // A node of the set never moves, so `order_` can point into it.
  TextSet members_;
  std::vector<const std::string*> order_;
  // By StockList. Version 0 is no version of any lists.
  std::array<Head, 2> given_heads_{};
};

}  // namespace chatmind

#endif  // CHATMIND_REPLY_REPLY_HISTORY_H_
