#ifndef CHATMIND_TOOLS_SERVE_ASIO_REDIS_CONNECTION_H_
#define CHATMIND_TOOLS_SERVE_ASIO_REDIS_CONNECTION_H_

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "async_redis.h"
#include "redis_client.h"

struct redisReader;

namespace chatmind::serve {

// A connection to Redis for the requests of one thread, over that thread's
// I/O context: no thread waits for Redis. Commands are written as they
// come, those of several requests together while a write is under way,
// and each answer goes to its command's callback as soon as it is read.
// A connection that breaks, or that gives no answer within the timeout,
// fails every command waiting on it, and the next command connects again,
// so that the thread recovers by itself when Redis is back.
//
// Threads: only the one that runs `context`. The context must outlive the
// connection, and must have stopped running when the connection goes.
class AsioRedisConnection final : public AsyncRedisCommands {
 public:
  AsioRedisConnection(boost::asio::io_context& context, RedisAddress address,
                      std::chrono::milliseconds timeout);
  ~AsioRedisConnection() override;

  AsioRedisConnection(const AsioRedisConnection&) = delete;
  AsioRedisConnection& operator=(const AsioRedisConnection&) = delete;

  void Send(const std::vector<std::string_view>& arguments, Answer answer) override;
  void Eval(std::string_view script, const std::vector<std::string_view>& keys,
            const std::vector<std::string_view>& arguments, Answer answer) override;

 private:
  using Clock = std::chrono::steady_clock;

  // Sends the command that `encode` appends to a string, whose answer goes
  // to `answer`.
  template <typename Encode>
  void Queue(Answer answer, const Encode& encode);
  void Connect();
  void Connected(const boost::system::error_code& error);
  void Write();
  void Read();
  // Hands the answers that `size` more bytes complete to their callbacks.
  void Take(std::size_t size);
  // Fails the connection's commands for `why`, and closes it.
  void Fail(const std::string& why);
  // Fails the connection when Redis gave nothing for the whole timeout
  // while commands wait.
  void Watch();

  boost::asio::io_context& context_;
  const RedisAddress address_;
  const std::chrono::milliseconds timeout_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  enum class State { kClosed, kConnecting, kOpen } state_ = State::kClosed;
  // Each connection made is a generation: the handlers of an older one,
  // which failed, change nothing.
  std::uint64_t generation_ = 0;
  std::string outgoing_;  // commands not yet handed to a write
  std::string writing_;   // those the write under way sends
  bool write_pending_ = false;
  bool watching_ = false;
  Clock::time_point last_answer_;
  // The callbacks of the commands sent, in order, each waiting its answer.
  std::deque<Answer> waiting_;
  redisReader* reader_;
  std::array<char, 16 * 1024> incoming_;
  // The SHA1 that Redis gave each script, by the script's text.
  std::vector<std::pair<std::string, std::string>> scripts_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_ASIO_REDIS_CONNECTION_H_
