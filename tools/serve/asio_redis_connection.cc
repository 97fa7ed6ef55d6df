/*
 * Sends Redis commands from one thread over one asio socket, encoding each in Redis's wire
 * protocol into an outgoing buffer and keeping its callback in a queue that answers are matched
 * against by position. Queue connects when closed and writes when open, and Connected puts AUTH
 * and SELECT ahead of the commands that waited before it starts reading and writing. Every socket
 * and timer handler captures the generation and does nothing once Fail has raised it, so a broken
 * connection's late completions cannot touch the next one. Fail closes the socket, resets the
 * buffers, the reader and the script cache, and fails every waiting callback, and Watch fails the
 * connection when answers stop while commands wait.
 */
#include "asio_redis_connection.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <new>

namespace chatmind::serve {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A length-prefixed bulk string, so any bytes may appear in it: "GET" becomes "$3\r\nGET\r\n".
void AppendBulk(std::string_view argument, std::string& out) {
  out += '$';
  out += std::to_string(argument.size());
  out += "\r\n";
  out += argument;
  out += "\r\n";
}

// The header that announces `count` elements: 2 becomes "*2\r\n".
void AppendArray(std::size_t count, std::string& out) {
  out += '*';
  out += std::to_string(count);
  out += "\r\n";
}

// redisReaderCreate gives null when it cannot allocate; throwing keeps reader_ from ever being
// null.
redisReader* NewReader() {
  redisReader* reader = redisReaderCreate();
  if (!reader) throw std::bad_alloc();
  return reader;
}

}  // namespace

AsioRedisConnection::AsioRedisConnection(asio::io_context& context, RedisAddress address,
                                         std::chrono::milliseconds timeout)
    : context_(context),
      address_(std::move(address)),
      timeout_(timeout),
      socket_(context),
      timer_(context),
      reader_(NewReader()) {}

AsioRedisConnection::~AsioRedisConnection() { redisReaderFree(reader_); }

// {"GET", "k"} is written as "*2\r\n$3\r\nGET\r\n$1\r\nk\r\n".
void AsioRedisConnection::Send(const std::vector<std::string_view>& arguments, Answer answer) {
  Queue(std::move(answer), [&](std::string& out) {
    AppendArray(arguments.size(), out);
    for (std::string_view argument : arguments) AppendBulk(argument, out);
  });
}

void AsioRedisConnection::Eval(std::string_view script, const std::vector<std::string_view>& keys,
                               const std::vector<std::string_view>& arguments, Answer answer) {
  const auto known = std::find_if(scripts_.begin(), scripts_.end(),
                                  [script](const auto& entry) { return entry.first == script; });
  // Copied: a connection that fails as the load is queued forgets them all.
  const std::string sha = known == scripts_.end() ? std::string() : known->second;
  // SCRIPT LOAD is queued before the EVAL, so its answer comes first; only the EVAL's answer
  // reaches the caller.
  if (sha.empty()) {
    // Loaded, for the next time, and run by its text this time.
    Queue(
        [this, script](StatusOr<RedisValue> loaded) {
          // An error or a failed connection stores nothing, so the next Eval loads the script
          // again.
          if (loaded.ok() && loaded->kind == RedisValue::Kind::kString) {
            scripts_.emplace_back(std::string(script), std::move(loaded->text));
          }
        },
        [&](std::string& out) {
          AppendArray(3, out);
          AppendBulk("SCRIPT", out);
          AppendBulk("LOAD", out);
          AppendBulk(script, out);
        });
  }
  const std::string_view run = sha.empty() ? "EVAL" : "EVALSHA";
  const std::string_view text = sha.empty() ? script : std::string_view(sha);
  Queue(std::move(answer), [&](std::string& out) {
    // The command, the script or its SHA1, the key count, then keys and arguments: one key and two
    // arguments make 6.
    AppendArray(3 + keys.size() + arguments.size(), out);
    AppendBulk(run, out);
    AppendBulk(text, out);
    AppendBulk(std::to_string(keys.size()), out);
    for (std::string_view key : keys) AppendBulk(key, out);
    for (std::string_view argument : arguments) AppendBulk(argument, out);
  });
}

template <typename Encode>
void AsioRedisConnection::Queue(Answer answer, const Encode& encode) {
  // A throw part way through encoding cuts off its bytes, so each command in outgoing_ keeps
  // exactly one callback in waiting_.
  const std::size_t before = outgoing_.size();
  try {
    encode(outgoing_);
    waiting_.push_back(std::move(answer));
  } catch (...) {
    outgoing_.resize(before);
    throw;
  }
  // The first command to wait after none starts the timeout now, not from an old answer, so an
  // idle connection is not failed at once.
  if (waiting_.size() == 1) last_answer_ = Clock::now();
  Watch();
  // While connecting, the command stays in outgoing_ until Connected writes it.
  if (state_ == State::kClosed) return Connect();
  if (state_ == State::kOpen) Write();
}

// The host is resolved synchronously; only the connection itself is made asynchronously.
void AsioRedisConnection::Connect() {
  state_ = State::kConnecting;
  tcp::resolver resolver(context_);
  boost::system::error_code error;
  const auto endpoints = resolver.resolve(address_.host, std::to_string(address_.port), error);
  if (error) return Fail("finding " + address_.host + ": " + error.message());
  asio::async_connect(socket_, endpoints,
                      [this, generation = generation_](const boost::system::error_code& failed,
                                                       const tcp::endpoint&) {
                        if (generation == generation_) Connected(failed);
                      });
}

void AsioRedisConnection::Connected(const boost::system::error_code& error) {
  if (error) return Fail("connecting: " + error.message());
  state_ = State::kOpen;
  boost::system::error_code ignored;
  // Disables Nagle's delay so that small commands go out at once; a failure to set it is ignored.
  socket_.set_option(tcp::no_delay(true), ignored);
  // Its password and database go before the commands that waited.
  std::string setup;
  std::deque<Answer> answers;
  const auto refused = [this](std::string what) {
    return [this, what](StatusOr<RedisValue> answer) {
      // Only an error answer acts; a failed status has already come from Fail.
      if (answer.ok() && answer->kind == RedisValue::Kind::kError) {
        Fail("it refused " + what + ": " + answer->text);
      }
    };
  };
  if (!address_.password.empty()) {
    AppendArray(2, setup);
    AppendBulk("AUTH", setup);
    AppendBulk(address_.password, setup);
    answers.push_back(refused("AUTH"));
  }
  if (address_.db != 0) {
    AppendArray(2, setup);
    AppendBulk("SELECT", setup);
    AppendBulk(std::to_string(address_.db), setup);
    answers.push_back(refused("SELECT"));
  }
  // Answers are matched by position, so the setup's bytes and callbacks both go in front, in the
  // same order.
  outgoing_.insert(0, setup);
  waiting_.insert(waiting_.begin(), std::make_move_iterator(answers.begin()),
                  std::make_move_iterator(answers.end()));
  Read();
  Write();
}

void AsioRedisConnection::Write() {
  // One write at a time: commands queued meanwhile gather in outgoing_ and go together once it
  // completes.
  if (write_pending_ || outgoing_.empty()) return;
  write_pending_ = true;
  writing_.clear();
  // writing_ must stay unchanged while the write is under way; outgoing_ is left empty for new
  // commands.
  writing_.swap(outgoing_);
  asio::async_write(
      socket_, asio::buffer(writing_),
      [this, generation = generation_](const boost::system::error_code& error, std::size_t) {
        if (generation != generation_) return;
        write_pending_ = false;
        if (error) return Fail("sending: " + error.message());
        // Sends whatever was queued while the write was under way.
        Write();
      });
}

void AsioRedisConnection::Read() {
  socket_.async_read_some(
      asio::buffer(incoming_),
      [this, generation = generation_](const boost::system::error_code& error, std::size_t size) {
        if (generation != generation_) return;
        if (error) {
          return Fail(error == asio::error::eof ? "it closed the connection"
                                                : "reading: " + error.message());
        }
        Take(size);
        // A callback in Take may have failed this connection; the next one starts its own read in
        // Connected, so this loop stops.
        if (generation == generation_) Read();
      });
}

void AsioRedisConnection::Take(std::size_t size) {
  const std::uint64_t generation = generation_;
  // One read may hold several answers, or part of one; the reader keeps partial bytes until the
  // rest arrive.
  if (redisReaderFeed(reader_, incoming_.data(), size) != REDIS_OK) {
    return Fail("reading: no memory for its answers");
  }
  for (;;) {
    void* reply = nullptr;
    if (redisReaderGetReply(reader_, &reply) != REDIS_OK) {
      return Fail("it answered what is not Redis's protocol");
    }
    // No complete answer remains; wait for more bytes.
    if (!reply) return;
    RedisValue value = RedisValueOf(*static_cast<redisReply*>(reply));
    freeReplyObject(reply);
    if (waiting_.empty()) return Fail("it answered a command that was not sent");
    // Its scripts were flushed: each is loaded again when next run.
    if (value.kind == RedisValue::Kind::kError && value.text.starts_with("NOSCRIPT")) {
      scripts_.clear();
    }
    // Popped before the call, so a callback that queues new commands finds the queue consistent.
    Answer answer = std::move(waiting_.front());
    waiting_.pop_front();
    // Watch measures the timeout from the latest answer.
    last_answer_ = Clock::now();
    answer(std::move(value));
    // The answer may have failed the connection, and another may be made.
    if (generation != generation_) return;
  }
}

void AsioRedisConnection::Fail(const std::string& why) {
  // Raised first, so the closed socket's pending handlers see a newer generation and return.
  ++generation_;
  boost::system::error_code ignored;
  socket_.close(ignored);
  state_ = State::kClosed;
  write_pending_ = false;
  outgoing_.clear();
  // A Redis that restarted knows no scripts.
  scripts_.clear();
  // A fresh reader drops any partial answer from the broken connection.
  redisReaderFree(reader_);
  reader_ = NewReader();
  const Status failure =
      Status::IOError("Redis at " + address_.host + ":" + std::to_string(address_.port) +
                      " is unavailable (" + why + ")");
  std::deque<Answer> failed;
  // Swapped out first: a callback that sends again queues on the empty waiting_ and starts a new
  // connection, rather than being failed by this loop.
  failed.swap(waiting_);
  for (Answer& answer : failed) answer(failure);
}

void AsioRedisConnection::Watch() {
  if (watching_) return;
  watching_ = true;
  // With a 500 ms timeout and the last answer at t, the timer fires at t + 500 ms.
  timer_.expires_at(last_answer_ + timeout_);
  timer_.async_wait([this](const boost::system::error_code& error) {
    watching_ = false;
    // A cancelled timer or nothing waiting ends the watch; the next Queue arms it again.
    if (error || waiting_.empty()) return;
    // An answer came since arming: armed for t + 500 ms, an answer at t + 300 ms rearms for t +
    // 800 ms.
    if (Clock::now() - last_answer_ < timeout_) return Watch();
    Fail("no answer within " + std::to_string(timeout_.count()) + " ms");
  });
}

}  // namespace chatmind::serve
