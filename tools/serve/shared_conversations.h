#ifndef CHATMIND_TOOLS_SERVE_SHARED_CONVERSATIONS_H_
#define CHATMIND_TOOLS_SERVE_SHARED_CONVERSATIONS_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async_redis.h"
#include "chatmind/mind.hpp"
#include "conversation_id.h"
#include "conversation_store.h"
#include "replication.h"
#include "shared_state_cache.h"

namespace chatmind::serve {

// The open conversations of replicas of one mind, kept in Redis so that any
// replica continues any conversation: each one's value (shared_value.h)
// under PREFIX "conversation:" ID, with the idle expiry as its time to
// live, and every open id in the sorted set PREFIX "conversations" by the
// time it was last used.
//
// A request replies from a conversation restored from its latest value
// over this replica's mind, once this replica took the steps that the
// conversation taught; then, as one step in Redis, it checks that the
// value is still the one it replied from, appends the pair the reply
// taught to the stream and writes the new value, mostly as only what the
// line added to the state. When another request wrote first, the reply is
// made again from what that one left. So every
// reply that is sent was made from the state the one before it left, on
// whatever replicas they arrive, and none overwrites another's state. The
// latest value comes from this replica's own copy when the conversation's
// last line was answered here, else from Redis (SharedStateCache). Every
// function may be called from any thread; each uses the thread's own
// connection to Redis, or With the commands it is given.
class SharedConversations {
 public:
  // `mind` and `replication` must outlive the store.
  SharedConversations(Mind& mind, Replication& replication, ConversationLimits limits);

  // Opens a conversation; nothing when `max_open` are open. kIOError when
  // Redis is unavailable.
  StatusOr<std::optional<ConversationId>> Open();

  // Called once a request's turn is over: whether the conversation was
  // open, or why the turn failed (kIOError when Redis is unavailable,
  // kBusy when other requests kept changing the conversation for the
  // whole patience); or what `use` threw, and then the conversation stays
  // as it was.
  using Finished = std::function<void(StatusOr<bool> open, std::exception_ptr thrown)>;

  // Calls `use(conversation)` with the conversation `id`, then keeps what
  // it became and appends the pair it taught, as above, and calls
  // `finished` once Redis holds both. `use` is called again, on a
  // conversation restored afresh, each time another request changed the
  // conversation first; only the last call's reply counts. Talks to Redis
  // through `redis`, on whose thread `finished` is then called, or with
  // nullptr through the thread's shared connection, and then `finished` is
  // called before With returns.
  void With(const ConversationId& id, std::function<void(Conversation&)> use,
            AsyncRedisCommands* redis, Finished finished);

  // Closes the conversation `id`; false when none such was open.
  StatusOr<bool> Close(const ConversationId& id);

  // Closes the conversations unused for longer than the idle limit and not
  // in use now, and counts those left open. Any replica may, at any time.
  // On failure the count stays as it was and the status says why.
  Status Expire();

  // How many conversations were open at the last Expire.
  std::size_t size() const { return open_.load(std::memory_order_relaxed); }

 private:
  struct Turn;

  // Replies from the turn's latest value, then writes what it became.
  void Reply(const std::shared_ptr<Turn>& turn);
  // Takes Redis's answer to the write.
  void Written(const std::shared_ptr<Turn>& turn, StatusOr<RedisValue>& written);
  std::string Key(std::string_view kind, const ConversationId& id) const;

  Mind& mind_;
  Replication& replication_;
  const ConversationLimits limits_;
  const std::string prefix_;
  const std::string set_key_;
  std::atomic<std::size_t> open_{0};
  SharedStateCache cache_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_SHARED_CONVERSATIONS_H_
