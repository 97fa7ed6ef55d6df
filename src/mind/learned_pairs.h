#ifndef CHATMIND_MIND_LEARNED_PAIRS_H_
#define CHATMIND_MIND_LEARNED_PAIRS_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/journal_records.h"
#include "format/mind_lists.h"
#include "index/match_trace.h"
#include "index/phrase_lookup.h"
#include "text/text_list.h"

namespace chatmind {

// Where learned pairs are written down as they are learned (the mind's
// ledger, and through it the journal).
class PairLog {
 public:
  // Writes down (key, reply) with `note` and takes the pair's `number` from
  // `numbers`, as one step under the log's own lock, so that the records
  // follow the numbers. Returns the record's ticket, which grows with every
  // record (0 when there is nothing to commit). Throws std::bad_alloc
  // before it takes a number.
  virtual std::uint64_t Append(std::string_view key, std::string_view reply, const PairNote& note,
                               std::atomic<std::size_t>& numbers, std::size_t& number) = 0;

  // Reads `numbers` and returns it with the log's position, as one step.
  virtual std::uint64_t Position(const std::atomic<std::size_t>& numbers,
                                 std::size_t& count) const = 0;

 protected:
  ~PairLog() = default;
};

// The number of pairs learned, with where a log had got to then.
struct LearnedMark {
  std::size_t count = 0;
  std::uint64_t log_position = 0;
};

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
  // threads never learn one pair twice), writing it down in the log if
  // there is one. Returns the log's ticket for the pair (0 without a log)
  // when it was appended, nothing otherwise. When memory runs out
  // (std::bad_alloc), nothing changes.
  // The log writes the pair down with `note`.
  template <class HeldElsewhere>
  std::optional<std::uint64_t> Add(std::string_view key, std::string_view reply,
                                   const PairNote& note, HeldElsewhere&& held_elsewhere) {
    Shard& shard = ShardOf(key);
    const std::lock_guard lock(shard.mutex);
    // A pair taught again is most often one learned before: the shard is
    // asked first.
    if (shard.lookup.Contains(shard.keys, shard.replies, key, reply) || held_elsewhere()) {
      return std::nullopt;
    }
    return AppendLocked(shard, key, reply, note);
  }

  // Whether the pair (key, reply) is held.
  bool Contains(std::string_view key, std::string_view reply) const;

  // Every pair learned from now on is written down in `log` (none: not
  // written down). Call it when nobody else uses the object.
  void SetLog(PairLog* log) { log_ = log; }

  // The number of pairs learned so far; every pair numbered below it is
  // held.
  std::size_t size() const;

  // size(), with the log's position at the same moment.
  LearnedMark Mark() const;

  // size() as `step(numbers)` reads it from the counter of numbers, in a
  // step of the log's own; returns once every pair numbered below it is
  // held.
  template <class Step>
  std::size_t MarkWith(Step&& step) const {
    const std::size_t count = step(static_cast<const std::atomic<std::size_t>&>(next_number_));
    WaitForStores();
    return count;
  }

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
  std::uint64_t AppendLocked(Shard& shard, std::string_view key, std::string_view reply,
                             const PairNote& note);
  // Returns once every pair whose number was handed out is stored.
  void WaitForStores() const;

  std::array<Shard, kShards> shards_;
  std::atomic<std::size_t> next_number_ = 0;
  PairLog* log_ = nullptr;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_LEARNED_PAIRS_H_
