#ifndef CHATMIND_MIND_LEARNED_PAIRS_H_
#define CHATMIND_MIND_LEARNED_PAIRS_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mind/match_trace.h"
#include "mind/mind_lists.h"
#include "mind/phrase_lookup.h"
#include "text/text_list.h"

namespace chatmind {

// The phrase pairs learned since the knowledge was last loaded or saved,
// numbered from 0 in the order learned. They come after every loaded pair
// in list order.
//
// Safe for concurrent use. The pairs are spread over shards by key, each
// with a mutex that guards everything in it, so that conversations that
// look up or learn pairs of different keys do not wait for each other, nor
// pass a lock's memory between processors; all pairs of one key are in one
// shard, in the order learned. `next_number_` hands out the numbers; a pair
// takes its number and is stored under its shard's lock, so that once each
// shard's lock has been free after a number was read, every pair numbered
// below it is stored. Texts are copied into blocks that never move, so
// views handed out stay valid until Clear.
class LearnedPairs {
 public:
  // The first pair whose key is `key` and whose reply `accept` takes, or
  // nothing. `accept` runs under a lock.
  std::optional<PhrasePair> FirstAccepted(std::string_view key, const AcceptReply& accept) const;

  // Appends (key, reply) unless it is already held or `held_elsewhere`
  // says it is known elsewhere (asked under the same lock, so that two
  // threads never learn one pair twice). Returns true when it was appended.
  // When memory runs out (std::bad_alloc), nothing changes.
  template <class HeldElsewhere>
  bool Add(std::string_view key, std::string_view reply, HeldElsewhere&& held_elsewhere) {
    Shard& shard = ShardOf(key);
    const std::lock_guard lock(shard.mutex);
    if (held_elsewhere() || shard.lookup.Contains(shard.keys, shard.replies, key, reply)) {
      return false;
    }
    AppendLocked(shard, key, reply);
    return true;
  }

  // The number of pairs learned so far; every pair numbered below it is
  // held.
  std::size_t size() const;

  // The pairs numbered from `first` to `end` (not included), in order, as
  // views.
  std::vector<PhrasePair> Views(std::size_t first, std::size_t end) const;

  // Forgets every pair and starts the numbers again. Call it when nobody
  // else uses the object.
  void Clear();

 private:
  static constexpr std::size_t kShards = 64;

  // One line of cache each, so that a lock taken by one processor does not
  // take its neighbour's line along.
  struct alignas(64) Shard {
    mutable std::mutex mutex;
    TextList keys;
    TextList replies;
    // The number of each pair, increasing.
    std::vector<std::size_t> numbers;
    PhraseLookup lookup;
  };

  Shard& ShardOf(std::string_view key);
  const Shard& ShardOf(std::string_view key) const;
  void AppendLocked(Shard& shard, std::string_view key, std::string_view reply);

  std::array<Shard, kShards> shards_;
  std::atomic<std::size_t> next_number_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_LEARNED_PAIRS_H_
