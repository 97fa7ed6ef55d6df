#ifndef CHATMIND_TOOLS_SERVE_GROUPED_REDIS_CONNECTION_H_
#define CHATMIND_TOOLS_SERVE_GROUPED_REDIS_CONNECTION_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "redis_client.h"

namespace chatmind::serve {

// A connection to Redis that several threads of a replica share. Commands
// that threads send while another exchange is under way wait for it and
// then go out together, their answers coming back in one read, as a group
// commit does: Redis and the kernel pay for one exchange where they paid
// for one a request, which is most of what a request costs Redis.
//
// Threads: any. `mutex_` guards the queue of waiting callers and each
// caller's answer; the connection itself is used only by the caller at the
// front of the queue (the leader), outside the lock.
class GroupedRedisConnection final : public RedisCommands {
 public:
  GroupedRedisConnection(RedisAddress address, std::chrono::milliseconds timeout);

  GroupedRedisConnection(const GroupedRedisConnection&) = delete;
  GroupedRedisConnection& operator=(const GroupedRedisConnection&) = delete;

  // As RedisConnection's; a broken connection fails every caller of the
  // group it broke in.
  StatusOr<std::vector<RedisValue>> Pipeline(
      const std::vector<std::vector<std::string_view>>& commands) override;

 private:
  struct Caller;

  // Sends the commands of `group` as one pipeline; their answers, in order.
  StatusOr<std::vector<RedisValue>> Exchange(const std::vector<Caller*>& group);

  RedisConnection connection_;
  std::mutex mutex_;
  std::deque<Caller*> queue_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_GROUPED_REDIS_CONNECTION_H_
