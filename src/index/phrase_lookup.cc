#include "index/phrase_lookup.h"

#include <algorithm>

#include "base/parallel_chunks.h"
#include "base/release.h"
#include "text/byte_hash.h"

namespace chatmind {
namespace {

constexpr std::uint32_t kNone = IdHashTable::kNone;
// Keys that one thread hashes at least, so that threads are worth their
// start.
constexpr std::size_t kKeysPerThread = 1 << 14;
// Contains walks up to this many pairs of a key's chain before it asks the
// table of pairs, which holds the pairs of longer chains only.
constexpr std::size_t kWalkedChain = 8;

std::size_t HashOf(std::string_view text) { return static_cast<std::size_t>(HashBytes(text)); }

// The hash of a pair from its key's tag (IdHashTable::Tag), which is all a
// load keeps of the key's hash, and its reply.
std::size_t PairHash(std::uint32_t key_tag, std::string_view reply) {
  constexpr std::size_t kGoldenRatio = static_cast<std::size_t>(0x9e3779b97f4a7c15u);
  const std::size_t key = key_tag;
  return key ^ (HashOf(reply) + kGoldenRatio + (key << 6) + (key >> 2));
}

}  // namespace

void PhraseLookup::Update(const TextList& keys, const TextList& replies, std::size_t threads) {
  const std::size_t count = std::min(keys.size(), replies.size());
  const std::size_t first = size();
  if (count <= first) return;
  ReserveChains(count);
  // Until a pair is filed, its place in the chains holds its key's tag, the
  // part of its hash that the table keeps, made on threads first: hashing
  // reads every key's bytes. The room is the chains' own, so that a load
  // leaves no array of hashes behind in the heap.
  next_.resize(count);
  const auto tag_keys = [&](std::size_t begin, std::size_t end) {
    for (std::size_t position = begin; position < end; ++position) {
      next_[position] = IdHashTable::Tag(HashOf(keys[position]));
    }
  };
  const std::size_t parts =
      std::max<std::size_t>(1, std::min(threads, (count - first) / kKeysPerThread));
  if (parts == 1) {
    // A learned pair comes alone, and costs no call through a std::function.
    tag_keys(first, count);
  } else {
    RunChunks(parts, threads, [&](std::size_t part) {
      tag_keys(first + ChunkBegin(part, parts, count - first),
               first + ChunkBegin(part + 1, parts, count - first));
    });
  }
  // The slot of each key is fetched a few pairs ahead: the table is far
  // larger than a cache, and each pair would wait for memory.
  constexpr std::size_t kAhead = 8;
  for (std::size_t position = first; position < count; ++position) {
    if (position + kAhead < count) last_of_key_.Prefetch(next_[position + kAhead]);
    Add(keys, replies, static_cast<std::uint32_t>(position), next_[position]);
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
  const std::uint32_t key_tag = IdHashTable::Tag(HashOf(key));
  const std::uint32_t last =
      last_of_key_.Find(key_tag, [&](std::uint32_t id) { return keys[id] == key; });
  if (last == kNone) return false;
  std::uint32_t position = next_[last];
  for (std::size_t walked = 0; walked < kWalkedChain; ++walked, position = next_[position]) {
    if (replies[position] == reply) return true;
    if (position == last) return false;
  }
  // A longer chain has every pair in the table.
  return pairs_.Find(PairHash(key_tag, reply), [&](std::uint32_t id) {
    return keys[id] == key && replies[id] == reply;
  }) != kNone;
}

void PhraseLookup::Clear() {
  last_of_key_.Clear();
  pairs_.Clear();
  ReleaseMemory(next_);
}

void PhraseLookup::Add(const TextList& keys, const TextList& replies, std::uint32_t position,
                       std::uint32_t key_tag) {
  const std::string_view key = keys[position];
  next_[position] = position;
  const std::uint32_t last =
      last_of_key_.Exchange(key_tag, position, [&](std::uint32_t id) { return keys[id] == key; });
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
      AddPair(keys, replies, at, key_tag);
    }
  }
  AddPair(keys, replies, position, key_tag);
}

void PhraseLookup::AddPair(const TextList& keys, const TextList& replies, std::uint32_t position,
                           std::uint32_t key_tag) {
  const std::string_view key = keys[position];
  const std::string_view reply = replies[position];
  const std::size_t pair_hash = PairHash(key_tag, reply);
  if (pairs_.Find(pair_hash, [&](std::uint32_t id) {
        return keys[id] == key && replies[id] == reply;
      }) == kNone) {
    pairs_.Insert(pair_hash, position);
  }
}

}  // namespace chatmind
