/*
 * Talks to Redis through hiredis and turns its replies into RedisValue trees. ParseRedisUrl fills
 * a RedisAddress. RedisConnection keeps one hiredis context, which Connect opens on demand before
 * each Pipeline and which Broken frees whenever sending or reading fails, so the next call
 * reconnects. Command and Eval work on top of any Pipeline: Eval runs a script by its SHA1, loads
 * it with SCRIPT LOAD the first time, caches the SHA1 under a mutex, and loads it again when Redis
 * answers NOSCRIPT.
 */
#include "redis_client.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <charconv>
#include <utility>

namespace chatmind::serve {
namespace {

// Splits milliseconds into whole seconds and the remaining microseconds: 2500 ms gives {2,
// 500000}.
timeval TimevalOf(std::chrono::milliseconds timeout) {
  return {static_cast<time_t>(timeout.count() / 1000),
          static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Only text that is a number in full passes: "42" parses, while "", "42x" and " 42" fail.
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::string UrlDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    // A % is decoded as a hex byte only when two characters follow it, so "p%40ss" gives "p@ss";
    // any other character, including a % too near the end, is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ec == std::errc()) {
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Whether Redis closed the connection while it sat idle, as a restart of
// Redis does: an idle connection has nothing to read but its end.
bool ClosedWhileIdle(const redisContext& context) {
  // A zero timeout makes poll return at once; a readable descriptor is taken as closed because
  // Redis sends nothing unasked.
  pollfd descriptor{context.fd, POLLIN, 0};
  return poll(&descriptor, 1, 0) > 0;
}

}  // namespace

// Strings, statuses and errors keep their bytes, integers keep their value, and arrays convert
// their elements recursively; nil and every other reply type leave the kind kNil.
RedisValue RedisValueOf(const redisReply& reply) {
  RedisValue value;
  switch (reply.type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      value.kind = reply.type == REDIS_REPLY_STRING   ? RedisValue::Kind::kString
                   : reply.type == REDIS_REPLY_STATUS ? RedisValue::Kind::kStatus
                                                      : RedisValue::Kind::kError;
      value.text.assign(reply.str, reply.len);
      break;
    case REDIS_REPLY_INTEGER:
      value.kind = RedisValue::Kind::kInteger;
      value.integer = reply.integer;
      break;
    case REDIS_REPLY_ARRAY:
      value.kind = RedisValue::Kind::kArray;
      for (std::size_t i = 0; i < reply.elements; ++i) {
        value.elements.push_back(RedisValueOf(*reply.element[i]));
      }
      break;
    default:
      break;
  }
  return value;
}

StatusOr<RedisAddress> ParseRedisUrl(std::string_view url) {
  const auto bad = [url](std::string_view why) {
    return Status::InvalidArgument(
        "'" + std::string(url) + "' is not a Redis URL: " + std::string(why) +
        "; give redis://HOST:PORT[/DB], such as redis://127.0.0.1:6379/0");
  };
  constexpr std::string_view kScheme = "redis://";
  if (!url.starts_with(kScheme)) return bad("it does not start with redis://");
  std::string_view rest = url.substr(kScheme.size());
  RedisAddress address;
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::string_view db = rest.substr(slash + 1);
    if (!db.empty() && (!ParseNumber(db, address.db) || address.db < 0)) {
      return bad("the database is not a number");
    }
  }
  // rfind splits at the last @, so an unencoded @ inside the password stays part of it.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = authority.substr(0, at);
    // A user name before the colon is Redis 6's; the password is what counts.
    if (const std::size_t colon = credentials.find(':'); colon != std::string_view::npos) {
      credentials.remove_prefix(colon + 1);
    }
    address.password = UrlDecoded(credentials);
    authority.remove_prefix(at + 1);
  }
  // Without a colon the whole authority is the host and the port stays 6379; the brackets of a
  // host such as [::1]:6379 are removed just below.
  const std::size_t colon = authority.rfind(':');
  address.host = authority.substr(0, colon);
  if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
    address.host = address.host.substr(1, address.host.size() - 2);
  }
  if (address.host.empty()) return bad("it names no host");
  if (colon != std::string_view::npos && (!ParseNumber(authority.substr(colon + 1), address.port) ||
                                          address.port <= 0 || address.port > 65535)) {
    return bad("the port is not a number from 1 to 65535");
  }
  return address;
}

RedisConnection::RedisConnection(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

RedisConnection::~RedisConnection() {
  if (context_) redisFree(context_);
}

void RedisConnection::SetTimeout(std::chrono::milliseconds timeout) {
  timeout_ = timeout;
  if (context_) redisSetTimeout(context_, TimevalOf(timeout_));
}

Status RedisConnection::Broken(std::string_view doing) {
  // errstr lives inside the context, so it is copied before the context is freed.
  std::string why = context_ && context_->err ? context_->errstr : "the connection broke";
  if (context_) redisFree(context_);
  context_ = nullptr;
  return Status::IOError("Redis at " + address_.host + ":" + std::to_string(address_.port) +
                         " is unavailable (" + std::string(doing) + "): " + why);
}

Status RedisConnection::Connect() {
  // Sent over a connection that Redis closed, a command would fail, though
  // a new connection would carry it.
  if (context_ && !ClosedWhileIdle(*context_)) return {};
  if (context_) {
    redisFree(context_);
    context_ = nullptr;
  }
  // timeout_ bounds the connect itself; the redisSetTimeout that follows applies it to each
  // command as well.
  context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, TimevalOf(timeout_));
  if (!context_ || context_->err) return Broken("connecting");
  redisSetTimeout(context_, TimevalOf(timeout_));
  std::vector<std::vector<std::string_view>> setup;
  const std::string db = std::to_string(address_.db);
  // AUTH is sent before SELECT because a Redis that requires a password refuses other commands
  // until the client authenticates.
  if (!address_.password.empty()) setup.push_back({"AUTH", address_.password});
  if (address_.db != 0) setup.push_back({"SELECT", db});
  for (const auto& command : setup) {
    // Command reaches Connect again through Pipeline, which returns at once now that context_ is
    // set and open, so the setup does not recurse.
    StatusOr<RedisValue> answer = Command(command);
    if (!answer.ok()) return answer.status();
    // A refused AUTH or SELECT points to a wrong setting rather than an outage, so it is
    // kInvalidArgument; the context is dropped, and the next call connects and tries again.
    if (answer->kind == RedisValue::Kind::kError) {
      const std::string why = answer->text;
      redisFree(context_);
      context_ = nullptr;
      return Status::InvalidArgument("Redis at " + address_.host + ":" +
                                     std::to_string(address_.port) + " refused " +
                                     std::string(command[0]) + ": " + why);
    }
  }
  return {};
}

StatusOr<std::vector<RedisValue>> RedisConnection::Pipeline(
    const std::vector<std::vector<std::string_view>>& commands) {
  // Connect returns at once on a live connection, so calling it before each Pipeline costs little
  // and remakes a connection that was dropped.
  if (Status connected = Connect(); !connected.ok()) return connected;
  // argv and lengths are rebuilt for each command; redisAppendCommandArgv formats the command into
  // the context's output buffer, so they need not outlive the call.
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& arguments : commands) {
    argv.clear();
    lengths.clear();
    for (std::string_view argument : arguments) {
      argv.push_back(argument.data());
      lengths.push_back(argument.size());
    }
    if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                               lengths.data()) != REDIS_OK) {
      return Broken("sending");
    }
  }
  std::vector<RedisValue> answers;
  // redisGetReply first flushes the buffered commands, then reads one reply per command; a failure
  // partway through drops the connection and every answer read so far.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* reply = nullptr;
    if (redisGetReply(context_, &reply) != REDIS_OK || !reply) return Broken("reading");
    answers.push_back(RedisValueOf(*static_cast<redisReply*>(reply)));
    freeReplyObject(reply);
  }
  return answers;
}

StatusOr<RedisValue> RedisCommands::Command(const std::vector<std::string_view>& arguments) {
  StatusOr<std::vector<RedisValue>> answers = Pipeline({arguments});
  if (!answers.ok()) return answers.status();
  // Pipeline returns one answer per command, so index 0 is this command's answer.
  return std::move(answers.value()[0]);
}

StatusOr<std::string> RedisCommands::ScriptSha(std::string_view script) {
  {
    const std::lock_guard lock(scripts_mutex_);
    // A linear search on the full script text; after the race noted below, the list may hold the
    // same script twice with the same SHA1.
    for (const auto& [text, sha] : scripts_) {
      if (text == script) return sha;
    }
  }
  // Two threads may load one script at once: Redis gives both one SHA1.
  StatusOr<RedisValue> loaded = Command({"SCRIPT", "LOAD", script});
  if (!loaded.ok()) return loaded.status();
  if (loaded->kind != RedisValue::Kind::kString) {
    return Status::IOError("Redis did not take a script: " + loaded->text);
  }
  // The lock is not held during SCRIPT LOAD, so other threads can use the cache while Redis
  // answers.
  const std::lock_guard lock(scripts_mutex_);
  scripts_.emplace_back(std::string(script), loaded->text);
  return loaded->text;
}

void RedisCommands::ForgetScript(std::string_view script) {
  const std::lock_guard lock(scripts_mutex_);
  // Every entry for the script is removed, duplicates included, so the next ScriptSha loads it
  // anew.
  std::erase_if(scripts_, [script](const auto& known) { return known.first == script; });
}

StatusOr<RedisValue> RedisCommands::Eval(std::string_view script,
                                         const std::vector<std::string_view>& keys,
                                         const std::vector<std::string_view>& arguments) {
  const std::string key_count = std::to_string(keys.size());
  // The first attempt may meet NOSCRIPT with a cached SHA1, and the second then loads the script
  // fresh; any other answer, error replies included, is returned unchanged.
  for (int attempt = 0; attempt < 2; ++attempt) {
    StatusOr<std::string> sha = ScriptSha(script);
    if (!sha.ok()) return sha.status();
    std::vector<std::string_view> command = {"EVALSHA", sha.value(), key_count};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), arguments.begin(), arguments.end());
    StatusOr<RedisValue> answer = Command(command);
    // A Redis that restarted forgot the script: load it again, once.
    if (answer.ok() && answer->kind == RedisValue::Kind::kError &&
        answer->text.starts_with("NOSCRIPT")) {
      ForgetScript(script);
      continue;
    }
    return answer;
  }
  // Reached only when both attempts were answered with NOSCRIPT.
  return Status::IOError("Redis keeps forgetting a script");
}

}  // namespace chatmind::serve
