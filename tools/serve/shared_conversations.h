#ifndef CHATMIND_TOOLS_SERVE_SHARED_CONVERSATIONS_H_
#define CHATMIND_TOOLS_SERVE_SHARED_CONVERSATIONS_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "chatmind/mind.hpp"
#include "conversation_id.h"
#include "conversation_store.h"
#include "replication.h"

namespace chatmind::serve {

// The open conversations of replicas of one mind, kept in Redis so that any
// replica continues any conversation: each one's state (Conversation::State)
// under PREFIX "conversation:" ID, with the idle expiry as its time to live,
// and every open id in the sorted set PREFIX "conversations" by the time it
// was last used.
//
// A request takes a conversation's lock in Redis (PREFIX "lock:" ID, with a
// random token and a lease) together with its state, replies from a
// conversation restored from that state over this replica's mind, and then,
// as one step, appends the pair it taught to the stream, stores the new
// state and lets the lock go. So requests for one conversation are answered
// one after the other, on whatever replicas they arrive, none from a state
// another is changing. Every function may be called from any thread; each
// uses the thread's own connection to Redis.
class SharedConversations {
 public:
  // `mind` and `replication` must outlive the store.
  SharedConversations(Mind& mind, Replication& replication, ConversationLimits limits);

  // Opens a conversation; nothing when `max_open` are open. kIOError when
  // Redis is unavailable.
  StatusOr<std::optional<ConversationId>> Open();

  // Calls `use(conversation)` with the conversation `id` while no other
  // request uses it, then keeps what it became and learns the pair it
  // taught, as above, returning once this replica took the pair. False
  // when no such conversation is open; kIOError when Redis is unavailable,
  // kBusy when another request held the conversation for the whole
  // patience. When `use` throws, the conversation is let go unchanged.
  StatusOr<bool> With(const ConversationId& id, const std::function<void(Conversation&)>& use);

  // Closes the conversation `id`; false when none such was open.
  StatusOr<bool> Close(const ConversationId& id);

  // Closes the conversations unused for longer than the idle limit and not
  // in use now, and counts those left open. Any replica may, at any time.
  // On failure the count stays as it was and the status says why.
  Status Expire();

  // How many conversations were open at the last Expire.
  std::size_t size() const { return open_.load(std::memory_order_relaxed); }

 private:
  std::string Key(std::string_view kind, const ConversationId& id) const;

  Mind& mind_;
  Replication& replication_;
  const ConversationLimits limits_;
  const std::string prefix_;
  const std::string set_key_;
  std::atomic<std::size_t> open_{0};
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_SHARED_CONVERSATIONS_H_
