#ifndef CHATMIND_TOOLS_SERVE_CONVERSATION_STORE_H_
#define CHATMIND_TOOLS_SERVE_CONVERSATION_STORE_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "chatmind/mind.hpp"
#include "chatmind/status.hpp"
#include "conversation_id.h"
#include "conversation_map.h"

namespace chatmind::serve {

using Clock = std::chrono::steady_clock;

struct ConversationLimits {
  // At this many open conversations, opening another is refused.
  std::size_t max_open = 100000;
  // A conversation unused for this long is closed.
  std::chrono::seconds idle{3600};
};

// The open conversations of one mind, by id: each with its own history and
// previous reply, all of them teaching the one mind.
//
// Thread safety: every function may be called from any thread at any time.
// Each shard's mutex guards its map; each conversation's own mutex lets one
// request at a time use it, and is never taken while a shard's is held
// longer than a try_lock. Requests for different conversations run at once.
class ConversationStore {
 public:
  // `mind` must outlive the store.
  ConversationStore(Mind& mind, ConversationLimits limits);
  ~ConversationStore();

  ConversationStore(const ConversationStore&) = delete;
  ConversationStore& operator=(const ConversationStore&) = delete;

  // Opens a conversation, or gives nothing when
  // `max_open` are open: those who talk already keep talking, and one
  // client opening conversations in a loop cannot close theirs.
  std::optional<ConversationId> Open(Clock::time_point now);

  // Calls `use(conversation)` while no other request uses the conversation
  // `id`, and marks it used at `now`; false when no such conversation is
  // open. `use` may throw; the conversation stays open.
  template <typename Use>
  bool With(const ConversationId& id, Clock::time_point now, Use&& use) {
    const std::shared_ptr<Entry> entry = Find(id);
    if (!entry) return false;
    std::lock_guard lock(entry->mutex);
    entry->last_used.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    use(entry->conversation);
    return true;
  }

  // Closes the conversation `id`; false when none such was open.
  bool Close(const ConversationId& id);

  // Closes every conversation unused since `now - idle` and not in use
  // now; returns how many.
  std::size_t Expire(Clock::time_point now);

  // How many conversations are open.
  std::size_t size() const { return open_.load(std::memory_order_relaxed); }

  // The states of the open conversations, with their ids and idle times,
  // for Restore after a restart.
  std::string States(Clock::time_point now) const;

  // Opens again the conversations that `states` (from States) holds, each
  // as idle as it was, up to `max_open`. On bytes that States did not give,
  // nothing is opened and the status says where they go wrong.
  Status Restore(std::string_view states, Clock::time_point now);

 private:
  struct Entry {
    explicit Entry(Mind& mind) : conversation(mind) {}
    std::mutex mutex;  // one request at a time uses `conversation`
    Conversation conversation;
    std::atomic<Clock::rep> last_used{0};
  };
  struct Shard {
    mutable std::mutex mutex;  // guards `entries`
    ConversationMap<std::shared_ptr<Entry>> entries;
  };
  static constexpr std::size_t kShards = 64;

  Shard& ShardOf(const ConversationId& id) { return shards_[ConversationId::Hash{}(id) % kShards]; }
  std::shared_ptr<Entry> Find(const ConversationId& id);
  std::shared_ptr<Entry> NewEntry(Clock::time_point last_used);
  // Reserves a place under the cap; false when there is none.
  bool Reserve();

  Mind& mind_;
  const ConversationLimits limits_;
  std::atomic<std::size_t> open_{0};
  std::array<Shard, kShards> shards_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_CONVERSATION_STORE_H_
