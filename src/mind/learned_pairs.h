#ifndef CHATMIND_MIND_LEARNED_PAIRS_H_
#define CHATMIND_MIND_LEARNED_PAIRS_H_

#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "mind/match_trace.h"
#include "mind/phrase_lookup.h"
#include "text/text_list.h"

namespace chatmind {

// A learned phrase pair, viewed where it is kept.
struct PhrasePair {
  std::string_view key;
  std::string_view reply;
};

// The phrase pairs learned since the knowledge was last loaded or saved,
// in the order learned. They come after every loaded pair in list order.
//
// Safe for concurrent use: `mutex_` guards every member, so that any number
// of conversations may look pairs up and learn new ones at the same time.
// Texts are copied into blocks that never move, so views handed out stay
// valid until the pairs are moved out or cleared.
class LearnedPairs {
 public:
  // The first pair whose key is `key` and whose reply `accept` takes, or
  // nothing. `accept` runs under the lock.
  std::optional<PhrasePair> FirstAccepted(std::string_view key, const AcceptReply& accept) const;

  // Appends (key, reply) unless it is already held or `held_elsewhere`
  // says it is known elsewhere (checked under the same lock, so that two
  // threads never learn one pair twice). Returns true when it was appended.
  template <class HeldElsewhere>
  bool Add(std::string_view key, std::string_view reply, HeldElsewhere&& held_elsewhere) {
    const std::lock_guard lock(mutex_);
    if (held_elsewhere() || lookup_.Contains(keys_, replies_, key, reply)) return false;
    AppendLocked(key, reply);
    return true;
  }

  std::size_t size() const;

  // Views of the first `count` pairs' keys and replies, in order.
  void CopyViews(std::size_t count, std::vector<std::string_view>& keys,
                 std::vector<std::string_view>& replies) const;

  // The pairs from `first` on, in order, copied.
  std::vector<std::pair<std::string, std::string>> CopyPairsFrom(std::size_t first) const;

  // Moves every pair to the end of `keys` and `replies`, which then share
  // the blocks holding their texts, and empties this. All or nothing when
  // memory runs out (std::bad_alloc).
  void MoveTo(TextList& keys, TextList& replies);

  void Clear();

 private:
  void AppendLocked(std::string_view key, std::string_view reply);

  mutable std::mutex mutex_;
  TextList keys_;
  TextList replies_;
  PhraseLookup lookup_;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_LEARNED_PAIRS_H_
