#ifndef CHATMIND_REPLY_REPLY_HISTORY_H_
#define CHATMIND_REPLY_REPLY_HISTORY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_set.h"

namespace chatmind {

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

 private:
  // A node of the set never moves, so `order_` can point into it.
  TextSet members_;
  std::vector<const std::string*> order_;
};

}  // namespace chatmind

#endif  // CHATMIND_REPLY_REPLY_HISTORY_H_
