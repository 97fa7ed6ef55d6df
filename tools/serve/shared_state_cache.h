#ifndef CHATMIND_TOOLS_SERVE_SHARED_STATE_CACHE_H_
#define CHATMIND_TOOLS_SERVE_SHARED_STATE_CACHE_H_

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chatmind/mind.hpp"
#include "conversation_id.h"
#include "conversation_map.h"

namespace chatmind::serve {

// What this replica last wrote to Redis for each conversation, so that the
// next line of a conversation that stays with this replica needs no read
// of Redis, nor its state restored, before its reply: the write that
// follows the reply checks that the copy is still the latest, and a copy
// that is not costs the reply, to be made again from what Redis holds. A
// copy that proved out of date is marked `moved`: its conversation's lines
// go to other replicas as well, and its next line reads Redis first
// instead.
//
// Threads: any. Each shard's `mutex` guards its map.
class SharedStateCache {
 public:
  using Clock = std::chrono::steady_clock;

  struct Copy {
    // The head of the conversation's value in Redis (shared_value.h).
    std::string head;
    // The conversation as this replica left it, so that its state need not
    // be read again.
    Conversation conversation;
    bool moved = false;
    // The size of the value, room and all.
    std::size_t size = 0;
  };

  // Takes out the copy kept for `id`, if any: the request that replies
  // from it keeps it again, as it then is, once Redis took what it wrote.
  std::optional<Copy> Take(const ConversationId& id);
  // Keeps `copy` for `id`, in place of any before.
  void Keep(const ConversationId& id, Copy copy, Clock::time_point now);
  // Drops the copies last kept before `cutoff`: their conversations have
  // expired, gone elsewhere or closed on another replica.
  void DropOlder(Clock::time_point cutoff);

 private:
  struct Entry {
    Copy copy;
    Clock::time_point kept;
  };
  struct Shard {
    std::mutex mutex;
    ConversationMap<std::unique_ptr<Entry>> map;
  };

  Shard& ShardOf(const ConversationId& id) {
    return shards_[ConversationId::Hash{}(id) % shards_.size()];
  }

  std::array<Shard, 16> shards_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_SHARED_STATE_CACHE_H_
