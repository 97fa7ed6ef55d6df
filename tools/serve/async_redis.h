#ifndef CHATMIND_TOOLS_SERVE_ASYNC_REDIS_H_
#define CHATMIND_TOOLS_SERVE_ASYNC_REDIS_H_

#include <functional>
#include <string_view>
#include <vector>

#include "chatmind/status_or.hpp"
#include "redis_client.h"

namespace chatmind::serve {

// Redis commands whose answers come to a callback, so that a request need
// not hold its thread while Redis answers.
class AsyncRedisCommands {
 public:
  using Answer = std::function<void(StatusOr<RedisValue>)>;

  virtual ~AsyncRedisCommands() = default;

  // Sends the command `arguments` (binary-safe). `answer` is called once,
  // on the calling thread, with Redis's answer (an error answer is a value
  // of kind kError) or kIOError when Redis is unavailable: later, from the
  // thread's event loop, or before Send returns when the commands block.
  virtual void Send(const std::vector<std::string_view>& arguments, Answer answer) = 0;

  // Runs the Lua script `script`, by its SHA1 once Redis knows it.
  virtual void Eval(std::string_view script, const std::vector<std::string_view>& keys,
                    const std::vector<std::string_view>& arguments, Answer answer) = 0;

  // The commands that the calling thread's requests use, or nullptr when
  // the thread has none of its own.
  static AsyncRedisCommands* OfThisThread();
  static void SetOfThisThread(AsyncRedisCommands* commands);
};

// Over commands that block: every answer is given before Send returns.
class BlockingRedisCommands final : public AsyncRedisCommands {
 public:
  // `redis` must outlive these commands.
  explicit BlockingRedisCommands(RedisCommands& redis) : redis_(redis) {}

  void Send(const std::vector<std::string_view>& arguments, Answer answer) override;
  void Eval(std::string_view script, const std::vector<std::string_view>& keys,
            const std::vector<std::string_view>& arguments, Answer answer) override;

 private:
  RedisCommands& redis_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_ASYNC_REDIS_H_
