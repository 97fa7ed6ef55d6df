#include "index/phrase_lookup.h"

#include <algorithm>
#include <array>

#include "base/release.h"
#include "text/byte_hash.h"

namespace chatmind {
namespace {

constexpr std::uint32_t kNone = IdHashTable::kNone;

std::size_t HashOf(std::string_view text) { return static_cast<std::size_t>(HashBytes(text)); }

std::size_t PairHash(std::size_t key_hash, std::string_view reply) {
  constexpr std::size_t kGoldenRatio = static_cast<std::size_t>(0x9e3779b97f4a7c15u);
  return key_hash ^ (HashOf(reply) + kGoldenRatio + (key_hash << 6) + (key_hash >> 2));
}

}  // namespace

void PhraseLookup::Update(const TextList& keys, const TextList& replies) {
  const std::size_t count = std::min(keys.size(), replies.size());
  Reserve(count);
  // The slots of each pair are fetched a few pairs ahead: the tables are
  // far larger than a cache, and each pair would wait for memory twice.
  constexpr std::size_t kAhead = 8;
  std::array<Hashes, kAhead> ahead;
  const std::size_t first = size();
  for (std::size_t position = first; position < count + kAhead; ++position) {
    if (position >= first + kAhead) {
      const std::size_t added = position - kAhead;
      Add(keys, replies, static_cast<std::uint32_t>(added), ahead[added % kAhead]);
    }
    if (position < count) {
      Hashes& hashes = ahead[position % kAhead];
      hashes.key = HashOf(keys[position]);
      hashes.pair = PairHash(hashes.key, replies[position]);
      last_of_key_.Prefetch(hashes.key);
      pairs_.Prefetch(hashes.pair);
    }
  }
}

void PhraseLookup::Reserve(std::size_t count) {
  if (count > next_.capacity()) {
    // Geometric growth: pairs may come one at a time.
    next_.reserve(std::max(count, 2 * next_.capacity()));
  }
  last_of_key_.Reserve(count);
  pairs_.Reserve(count);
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
  return FindPair(keys, replies, HashOf(key), key, reply) != kNone;
}

std::uint32_t PhraseLookup::FindPair(const TextList& keys, const TextList& replies,
                                     std::size_t key_hash, std::string_view key,
                                     std::string_view reply) const {
  return pairs_.Find(PairHash(key_hash, reply),
                     [&](std::uint32_t id) { return keys[id] == key && replies[id] == reply; });
}

void PhraseLookup::Clear() {
  last_of_key_.Clear();
  pairs_.Clear();
  ReleaseMemory(next_);
}

void PhraseLookup::Add(const TextList& keys, const TextList& replies, std::uint32_t position,
                       const Hashes& hashes) {
  const std::string_view key = keys[position];
  const std::string_view reply = replies[position];
  next_.push_back(position);
  const std::uint32_t last = last_of_key_.Exchange(
      hashes.key, position, [&](std::uint32_t id) { return keys[id] == key; });
  if (last != kNone) {
    next_[position] = next_[last];
    next_[last] = position;
  }
  if (pairs_.Find(hashes.pair, [&](std::uint32_t id) {
        return keys[id] == key && replies[id] == reply;
      }) == kNone) {
    pairs_.Insert(hashes.pair, position);
  }
}

}  // namespace chatmind
