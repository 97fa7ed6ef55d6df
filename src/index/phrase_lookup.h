#ifndef CHATMIND_INDEX_PHRASE_LOOKUP_H_
#define CHATMIND_INDEX_PHRASE_LOOKUP_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/id_hash_table.h"
#include "index/match_trace.h"
#include "text/text_list.h"

namespace chatmind {

// Finds phrase pairs by their key, and by key and reply together, without
// walking the phrase lists `keys` and `replies` (parallel lists). Holds
// positions into the lists it was given; after they are reordered it must
// be rebuilt.
class PhraseLookup {
 public:
  // Indexes the pairs from position size() on, their keys hashed on up to
  // `threads` threads. Throws std::bad_alloc when memory runs out, unless
  // Reserve made room; the lookup must then be cleared.
  void Update(const TextList& keys, const TextList& replies, std::size_t threads = 1);

  // Makes room for `count` pairs in all, so that Update up to that many
  // cannot run out of memory. Throws std::bad_alloc, changing nothing.
  void Reserve(std::size_t count);

  // The position of the first pair whose key equals `key` and whose reply
  // `accept` takes, or nothing.
  std::optional<std::size_t> FirstAccepted(const TextList& keys, const TextList& replies,
                                           std::string_view key, const AcceptReply& accept) const;

  // True when the lists hold the pair (`key`, `reply`).
  bool Contains(const TextList& keys, const TextList& replies, std::string_view key,
                std::string_view reply) const;

  // The number of pairs indexed.
  std::size_t size() const { return next_.size(); }

  void Clear();

 private:
  // Makes room for the chains of `count` pairs in all.
  void ReserveChains(std::size_t count);
  void Add(const TextList& keys, const TextList& replies, std::uint32_t position,
           std::uint32_t key_tag);
  // Files the pair at `position` in pairs_, unless an equal pair is there.
  void AddPair(const TextList& keys, const TextList& replies, std::uint32_t position,
               std::uint32_t key_tag);

  // Each id is the last position of its key.
  IdHashTable last_of_key_;
  // The pairs of keys with more pairs than Contains walks along their
  // chain, each id a position of its pair; equal pairs are kept once. Most keys have a pair or two,
  // and a table of every pair would take as much memory as last_of_key_.
  IdHashTable pairs_;
  // For each position, the next position with the same key; for the last,
  // the first, so that the last finds the first without a list of its own.
  std::vector<std::uint32_t> next_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_PHRASE_LOOKUP_H_
