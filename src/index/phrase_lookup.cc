#include "index/phrase_lookup.h"

#include <algorithm>
#include <array>

#include "base/release.h"
#include "text/byte_hash.h"

namespace chatmind {
namespace {

constexpr std::uint32_t kNone = IdHashTable::kNone;
// Contains walks up to this many pairs of a key's chain before it asks the
// table of pairs, which holds the pairs of longer chains only.
constexpr std::size_t kWalkedChain = 8;

std::size_t HashOf(std::string_view text) { return static_cast<std::size_t>(HashBytes(text)); }

std::size_t PairHash(std::size_t key_hash, std::string_view reply) {
  constexpr std::size_t kGoldenRatio = static_cast<std::size_t>(0x9e3779b97f4a7c15u);
  return key_hash ^ (HashOf(reply) + kGoldenRatio + (key_hash << 6) + (key_hash >> 2));
}

}  // namespace

void PhraseLookup::Update(const TextList& keys, const TextList& replies) {
  const std::size_t count = std::min(keys.size(), replies.size());
  ReserveChains(count);
  // The slot of each key is fetched a few pairs ahead: the table is far
  // larger than a cache, and each pair would wait for memory.
  constexpr std::size_t kAhead = 8;
  std::array<std::size_t, kAhead> ahead;
  const std::size_t first = size();
  for (std::size_t position = first; position < count + kAhead; ++position) {
    if (position >= first + kAhead) {
      const std::size_t added = position - kAhead;
      Add(keys, replies, static_cast<std::uint32_t>(added), ahead[added % kAhead]);
    }
    if (position < count) {
      ahead[position % kAhead] = HashOf(keys[position]);
      last_of_key_.Prefetch(ahead[position % kAhead]);
    }
  }
}

void PhraseLookup::Reserve(std::size_t count) {
  if (count <= size()) return;
  ReserveChains(count);
  // Each new pair may join the table, and the one that makes a chain too
  // long for a walk brings the chain's others along.
  pairs_.Reserve(pairs_.size() + (count - size()) + kWalkedChain);
}

void PhraseLookup::ReserveChains(std::size_t count) {
  if (count > next_.capacity()) {
    // Geometric growth: pairs may come one at a time.
    next_.reserve(std::max(count, 2 * next_.capacity()));
  }
  last_of_key_.Reserve(count);
}

std::optional<std::size_t> PhraseLookup::FirstAccepted(const TextList& keys,
                                                       const TextList& replies,
                                                       std::string_view key,
                                                       const AcceptReply& accept) const {
  const std::uint32_t last =
      last_of_key_.Find(HashOf(key), [&](std::uint32_t id) { return keys[id] == key; });
  if (last == kNone) return std::nullopt;
  for (std::uint32_t position = next_[last];; position = next_[position]) {
    if (accept(replies[position])) return position;
    if (position == last) return std::nullopt;
  }
}

bool PhraseLookup::Contains(const TextList& keys, const TextList& replies, std::string_view key,
                            std::string_view reply) const {
  const std::size_t key_hash = HashOf(key);
  const std::uint32_t last =
      last_of_key_.Find(key_hash, [&](std::uint32_t id) { return keys[id] == key; });
  if (last == kNone) return false;
  std::uint32_t position = next_[last];
  for (std::size_t walked = 0; walked < kWalkedChain; ++walked, position = next_[position]) {
    if (replies[position] == reply) return true;
    if (position == last) return false;
  }
  // A longer chain has every pair in the table.
  return pairs_.Find(PairHash(key_hash, reply), [&](std::uint32_t id) {
    return keys[id] == key && replies[id] == reply;
  }) != kNone;
}

void PhraseLookup::Clear() {
  last_of_key_.Clear();
  pairs_.Clear();
  ReleaseMemory(next_);
}

void PhraseLookup::Add(const TextList& keys, const TextList& replies, std::uint32_t position,
                       std::size_t key_hash) {
  const std::string_view key = keys[position];
  next_.push_back(position);
  const std::uint32_t last =
      last_of_key_.Exchange(key_hash, position, [&](std::uint32_t id) { return keys[id] == key; });
  if (last == kNone) return;
  const std::uint32_t first = next_[last];
  next_[position] = first;
  next_[last] = position;
  // How long the chain is now, counted up to two past what a walk looks at:
  // one past is a chain that has just grown too long for a walk.
  std::size_t length = 1;
  for (std::uint32_t at = first; at != position && length <= kWalkedChain + 1; at = next_[at]) {
    ++length;
  }
  if (length <= kWalkedChain) return;
  if (length == kWalkedChain + 1) {
    // The chain has just grown past a walk: all its pairs join the table.
    for (std::uint32_t at = first; at != position; at = next_[at]) {
      AddPair(keys, replies, at, key_hash);
    }
  }
  AddPair(keys, replies, position, key_hash);
}

void PhraseLookup::AddPair(const TextList& keys, const TextList& replies, std::uint32_t position,
                           std::size_t key_hash) {
  const std::string_view key = keys[position];
  const std::string_view reply = replies[position];
  const std::size_t pair_hash = PairHash(key_hash, reply);
  if (pairs_.Find(pair_hash, [&](std::uint32_t id) {
        return keys[id] == key && replies[id] == reply;
      }) == kNone) {
    pairs_.Insert(pair_hash, position);
  }
}

}  // namespace chatmind
