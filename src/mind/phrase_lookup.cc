/*
 * Indexes two parallel text lists by position. A hash table maps each key to its first position,
 * and next_ chains every position to the following one of the same key. A second table finds an
 * exact (key, reply) pair. Update indexes the positions added to the lists since it last ran, in
 * order.
 */
#include "mind/phrase_lookup.h"

#include <algorithm>
#include <functional>

#include "text/release.h"

namespace chatmind {
namespace {

constexpr std::uint32_t kNone = IdHashTable::kNone;

std::size_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::size_t PairHash(std::size_t key_hash, std::string_view reply) {
  constexpr std::size_t kGoldenRatio = static_cast<std::size_t>(0x9e3779b97f4a7c15u);
  // Mixes the key hash into the reply's hash, so equal replies under different keys land apart.
  return key_hash ^ (HashOf(reply) + kGoldenRatio + (key_hash << 6) + (key_hash >> 2));
}

}  // namespace

void PhraseLookup::Update(const TextList& keys, const TextList& replies) {
  const std::size_t count = std::min(keys.size(), replies.size());
  Reserve(count);
  // Positions from size() up to the shorter list's length are added; with 5 and 7, positions 5 and
  // 6 are added.
  for (std::size_t position = size(); position < count; ++position) {
    Add(keys, replies, static_cast<std::uint32_t>(position));
  }
}

void PhraseLookup::Reserve(std::size_t count) {
  if (count > next_.capacity()) {
    // Geometric growth: pairs may come one at a time.
    next_.reserve(std::max(count, 2 * next_.capacity()));
    last_.reserve(std::max(count, 2 * last_.capacity()));
  }
  first_of_key_.Reserve(count);
  pairs_.Reserve(count);
}

std::optional<std::size_t> PhraseLookup::FirstAccepted(const TextList& keys,
                                                       const TextList& replies,
                                                       std::string_view key,
                                                       const AcceptReply& accept) const {
  std::uint32_t position =
      first_of_key_.Find(HashOf(key), [&](std::uint32_t id) { return keys[id] == key; });
  // Walks the key's chain in list order, so the first accepted reply is the earliest one.
  for (; position != kNone; position = next_[position]) {
    if (accept(replies[position])) return position;
  }
  return std::nullopt;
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
  first_of_key_.Clear();
  pairs_.Clear();
  ReleaseMemory(next_);
  ReleaseMemory(last_);
}

void PhraseLookup::Add(const TextList& keys, const TextList& replies, std::uint32_t position) {
  const std::string_view key = keys[position];
  const std::string_view reply = replies[position];
  const std::size_t key_hash = HashOf(key);
  const std::uint32_t first =
      first_of_key_.Find(key_hash, [&](std::uint32_t id) { return keys[id] == key; });
  // Both vectors grow by one per position, with room reserved beforehand by Reserve.
  next_.push_back(kNone);
  last_.push_back(position);
  if (first == kNone) {
    first_of_key_.Insert(key_hash, position);
  } else {
    // last_ is read only at a key's first position, where it holds the chain's tail, so appending
    // takes constant time.
    next_[last_[first]] = position;
    last_[first] = position;
  }
  // A duplicate pair keeps its earlier position in pairs_, though it still joins the key's chain.
  if (FindPair(keys, replies, key_hash, key, reply) == kNone) {
    pairs_.Insert(PairHash(key_hash, reply), position);
  }
}

}  // namespace chatmind
