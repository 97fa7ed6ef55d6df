/*
 * Keeps learned pairs in shards picked by key hash, each shard under its own mutex. Lookups and
 * appends lock only the key's shard. Counts read the shared number counter and then wait on every
 * shard lock. Views gather pairs from all shards and sort them back into learned order.
 */
#include "mind/learned_pairs.h"

#include <algorithm>
#include <functional>

#include "base/release.h"

namespace chatmind {
std::optional<PhrasePair> LearnedPairs::FirstAccepted(std::string_view key,
                                                      const AcceptReply& accept) const {
  const Shard& shard = ShardOf(key);
  const std::lock_guard lock(shard.mutex);
  const std::optional<std::size_t> position =
      shard.lookup.FirstAccepted(shard.keys, shard.replies, key, accept);
  if (!position) return std::nullopt;
  // Both views point into the shard's blocks, which stay where they are until Clear.
  return PhrasePair{shard.keys[*position], shard.replies[*position]};
}

bool LearnedPairs::Contains(std::string_view key, std::string_view reply) const {
  const Shard& shard = ShardOf(key);
  const std::lock_guard lock(shard.mutex);
  return shard.lookup.Contains(shard.keys, shard.replies, key, reply);
}

std::size_t LearnedPairs::size() const {
  const std::size_t count = next_number_.load(std::memory_order_relaxed);
  // The count is read before waiting: a pair numbered below it may still be storing under its
  // shard's lock, and the wait lets it finish.
  WaitForStores();
  return count;
}

LearnedMark LearnedPairs::Mark() const {
  LearnedMark mark;
  if (log_ == nullptr) {
    mark.count = next_number_.load(std::memory_order_relaxed);
  } else {
    // With a log, the log reads the counter and its own position in one step, so the two agree.
    mark.log_position = log_->Position(next_number_, mark.count);
  }
  WaitForStores();
  return mark;
}

void LearnedPairs::WaitForStores() const {
  // A pair whose number was handed out is stored by the time its shard's
  // lock is free again.
  for (const Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
  }
}

std::vector<PhrasePair> LearnedPairs::Views(std::size_t first, std::size_t end) const {
  std::vector<std::pair<std::size_t, PhrasePair>> numbered;
  for (const Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    // A shard's numbers increase, so a binary search finds the first one at or above `first`, and
    // the scan stops at `end`.
    const auto from = std::lower_bound(shard.numbers.begin(), shard.numbers.end(), first);
    for (auto at = from; at != shard.numbers.end() && *at < end; ++at) {
      const auto i = static_cast<std::size_t>(at - shard.numbers.begin());
      numbered.emplace_back(*at, PhrasePair{shard.keys[i], shard.replies[i]});
    }
  }
  // Shards interleave numbers, e.g. 0 and 2 in one shard and 1 in another; sorting restores 0, 1,
  // 2.
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PhrasePair> pairs;
  pairs.reserve(numbered.size());
  for (const auto& [number, pair] : numbered) pairs.push_back(pair);
  return pairs;
}

void LearnedPairs::Clear() {
  for (Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    shard.keys.clear();
    shard.replies.clear();
    ReleaseMemory(shard.numbers);
    shard.lookup.Clear();
  }
  next_number_.store(0, std::memory_order_relaxed);
}

LearnedPairs::Shard& LearnedPairs::ShardOf(std::string_view key) {
  // The same hash for every call with a key keeps all of that key's pairs in one shard.
  return shards_[std::hash<std::string_view>{}(key) % kShards];
}

const LearnedPairs::Shard& LearnedPairs::ShardOf(std::string_view key) const {
  return shards_[std::hash<std::string_view>{}(key) % kShards];
}

std::uint64_t LearnedPairs::AppendLocked(Shard& shard, std::string_view key, std::string_view reply,
                                         const PairNote& note) {
  // Room for everything first: once the pair has its number it must be
  // stored, or the numbers would have a gap.
  shard.keys.Reserve(1, key.size());
  shard.replies.Reserve(1, reply.size());
  // The numbers grow by doubling, to at least 4, so the push_back of numbers below cannot throw.
  if (shard.numbers.size() == shard.numbers.capacity()) {
    shard.numbers.reserve(std::max<std::size_t>(4, 2 * shard.numbers.size()));
  }
  shard.lookup.Reserve(shard.keys.size() + 1);
  std::uint64_t ticket = 0;
  std::size_t number = 0;
  if (log_ == nullptr) {
    number = next_number_.fetch_add(1, std::memory_order_relaxed);
  } else {
    // The log takes the number and writes the record under its own lock, so records follow
    // numbers; it throws before taking a number.
    ticket = log_->Append(key, reply, note, next_number_, number);
  }
  shard.numbers.push_back(number);
  shard.keys.push_back(key);
  shard.replies.push_back(reply);
  // Indexes only the position just appended.
  shard.lookup.Update(shard.keys, shard.replies);
  return ticket;
}

}  // namespace chatmind
