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
  std::swap(given_heads_, copy.given_heads_);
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
  given_heads_ = {};
}

std::vector<std::string_view> ReplyHistory::Replies() const {
  std::vector<std::string_view> replies;
  replies.reserve(order_.size());
  for (const std::string* reply : order_) replies.emplace_back(*reply);
  return replies;
}

std::size_t ReplyHistory::GivenHead(StockList list, std::uint64_t version) const {
  const Head& head = given_heads_[static_cast<std::size_t>(list)];
  return head.version == version ? head.count : 0;
}

void ReplyHistory::RememberGivenHead(StockList list, std::uint64_t version, std::size_t count) {
  given_heads_[static_cast<std::size_t>(list)] = Head{version, count};
}

}  // namespace chatmind
