#include "reply/reply_history.h"

#include <algorithm>
#include <utility>

namespace chatmind {

ReplyHistory::ReplyHistory(const ReplyHistory& other) {
  for (std::string_view reply : other.Replies()) Add(reply);
}

ReplyHistory& ReplyHistory::operator=(const ReplyHistory& other) {
  ReplyHistory copy(other);
  std::swap(members_, copy.members_);
  std::swap(order_, copy.order_);
  return *this;
}

void ReplyHistory::Add(std::string_view reply) {
  // Room first, so that a reply is never a member without its place.
  if (order_.size() == order_.capacity())
    order_.reserve(std::max<std::size_t>(4, 2 * order_.size()));
  const auto [member, added] = members_.emplace(reply);
  if (!added) std::erase(order_, &*member);
  order_.push_back(&*member);
}

void ReplyHistory::Clear() {
  members_.clear();
  order_.clear();
}

std::vector<std::string_view> ReplyHistory::Replies() const {
  std::vector<std::string_view> replies;
  replies.reserve(order_.size());
  for (const std::string* reply : order_) replies.emplace_back(*reply);
  return replies;
}

}  // namespace chatmind
