#include "mind/learned_pairs.h"

#include <string>
#include <utility>

namespace chatmind {

std::optional<PhrasePair> LearnedPairs::FirstAccepted(std::string_view key,
                                                      const AcceptReply& accept) const {
  const std::lock_guard lock(mutex_);
  const std::optional<std::size_t> position = lookup_.FirstAccepted(keys_, replies_, key, accept);
  if (!position) return std::nullopt;
  return PhrasePair{keys_[*position], replies_[*position]};
}

std::size_t LearnedPairs::size() const {
  const std::lock_guard lock(mutex_);
  return keys_.size();
}

void LearnedPairs::CopyViews(std::size_t count, std::vector<std::string_view>& keys,
                             std::vector<std::string_view>& replies) const {
  const std::lock_guard lock(mutex_);
  keys.assign(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(count));
  replies.assign(replies_.begin(), replies_.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<std::pair<std::string, std::string>> LearnedPairs::CopyPairsFrom(
    std::size_t first) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = first; i < keys_.size(); ++i) pairs.emplace_back(keys_[i], replies_[i]);
  return pairs;
}

void LearnedPairs::MoveTo(TextList& keys, TextList& replies) {
  const std::lock_guard lock(mutex_);
  // Room in both first, so that a family is never left half appended.
  keys.ReserveFor(keys_);
  replies.ReserveFor(replies_);
  keys.Append(keys_);
  replies.Append(replies_);
  keys_.clear();
  replies_.clear();
  lookup_.Clear();
}

void LearnedPairs::Clear() {
  const std::lock_guard lock(mutex_);
  keys_.clear();
  replies_.clear();
  lookup_.Clear();
}

void LearnedPairs::AppendLocked(std::string_view key, std::string_view reply) {
  keys_.Reserve(1, key.size());
  replies_.Reserve(1, reply.size());
  // The lookup must take the pair in as well; when it cannot, the pair is
  // taken back, so that the lists and their lookup stay in step.
  keys_.push_back(key);
  replies_.push_back(reply);
  try {
    lookup_.Update(keys_, replies_);
  } catch (...) {
    keys_.PopBack();
    replies_.PopBack();
    throw;
  }
}

}  // namespace chatmind
