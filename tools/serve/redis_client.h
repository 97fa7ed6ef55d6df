#ifndef CHATMIND_TOOLS_SERVE_REDIS_CLIENT_H_
#define CHATMIND_TOOLS_SERVE_REDIS_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "chatmind/status.hpp"
#include "chatmind/status_or.hpp"

struct redisContext;
struct redisReply;

namespace chatmind::serve {

// Where the Redis server is, from redis://[[USER]:PASSWORD@]HOST:PORT[/DB].
struct RedisAddress {
  std::string host;
  int port = 6379;
  int db = 0;
  std::string password;  // empty: no AUTH
};

// How long a command waits for its answer before its connection counts as
// broken.
inline constexpr std::chrono::milliseconds kRedisTimeout{2000};

// Reads a redis:// URL; kInvalidArgument says what is wrong with it.
StatusOr<RedisAddress> ParseRedisUrl(std::string_view url);

// One answer of Redis, as a tree of values.
struct RedisValue {
  enum class Kind { kNil, kString, kInteger, kArray, kStatus, kError };
  Kind kind = Kind::kNil;
  std::string text;  // kString, kStatus, kError
  long long integer = 0;
  std::vector<RedisValue> elements;  // kArray

  bool nil() const { return kind == Kind::kNil; }
};

// An answer as hiredis read it.
RedisValue RedisValueOf(const redisReply& reply);

// What a caller may ask of Redis, over whatever carries the commands.
class RedisCommands {
 public:
  virtual ~RedisCommands() = default;

  // Sends every command (binary-safe), then reads every answer, in order.
  // An answer of Redis that is an error is a value of kind kError, not a
  // failure; a connection that cannot be made or breaks is kIOError
  // ("Redis at HOST:PORT is unavailable: ...").
  virtual StatusOr<std::vector<RedisValue>> Pipeline(
      const std::vector<std::vector<std::string_view>>& commands) = 0;

  // Sends one command and reads its answer.
  StatusOr<RedisValue> Command(const std::vector<std::string_view>& arguments);

  // Runs the Lua script `script` with `keys` and `arguments`, by its SHA1
  // once Redis knows it.
  StatusOr<RedisValue> Eval(std::string_view script, const std::vector<std::string_view>& keys,
                            const std::vector<std::string_view>& arguments);

 private:
  // The SHA1 that Redis gave `script`, loading it first when need be.
  StatusOr<std::string> ScriptSha(std::string_view script);
  void ForgetScript(std::string_view script);

  // Guards scripts_, which any thread of a shared connection may read.
  std::mutex scripts_mutex_;
  // The scripts' SHA1 by their text: Redis keeps them until it restarts.
  std::vector<std::pair<std::string, std::string>> scripts_;
};

// One connection to Redis, with hiredis, for one thread at a time. Every
// command is sent and answered before it returns. A connection that broke
// is made again by the next command, so that the server recovers by itself
// when Redis is back.
class RedisConnection final : public RedisCommands {
 public:
  RedisConnection(RedisAddress address, std::chrono::milliseconds timeout);
  ~RedisConnection() override;

  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  StatusOr<std::vector<RedisValue>> Pipeline(
      const std::vector<std::vector<std::string_view>>& commands) override;

  // How long one command may wait for its answer (XREAD BLOCK waits
  // longer, and sets its own).
  void SetTimeout(std::chrono::milliseconds timeout);

 private:
  Status Connect();
  Status Broken(std::string_view doing);

  const RedisAddress address_;
  std::chrono::milliseconds timeout_;
  redisContext* context_ = nullptr;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_REDIS_CLIENT_H_
