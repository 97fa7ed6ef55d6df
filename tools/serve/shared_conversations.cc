#include "shared_conversations.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace chatmind::serve {
namespace {

using namespace std::chrono_literals;

// How long, and how many times, a request replies again while other
// requests for the same conversation write theirs first.
constexpr auto kLongestWait = 10000ms;
constexpr int kMostAttempts = 100;

// KEYS: the set of open ids, the conversation. ARGV: the cap, now in ms,
// the id, the time to live in seconds.
constexpr std::string_view kOpen = R"lua(
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[1]) then return 0 end
if not redis.call('SET', KEYS[2], '', 'NX', 'EX', ARGV[4]) then return -1 end
redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3])
return 1
)lua";

// KEYS: the conversation, the stream. ARGV: the token of the value the
// reply was made from, a new token, the step the value named, the new
// state, its time to live in seconds, then the fields of the step to
// append, if any. Writes the new value when the conversation still holds
// the old: {1, its step}; else changes nothing and returns {0, what the
// conversation holds}, or {-1} when it is gone.
constexpr std::string_view kWrite = R"lua(
local current = redis.call('GET', KEYS[1])
if not current then return {-1} end
if string.sub(current, 1, 16) ~= ARGV[1] then return {0, current} end
local step = ARGV[3]
if #ARGV > 5 then step = redis.call('XADD', KEYS[2], '*', unpack(ARGV, 6)) end
redis.call('SET', KEYS[1], ARGV[2] .. step .. '\n' .. ARGV[4], 'EX', ARGV[5])
return {1, step}
)lua";

// KEYS: the set of open ids. ARGV: the cutoff in ms, the prefix, the idle
// time in ms. A conversation's state lives as long as it is used, by its
// time to live; the set learns which ones are gone only here, so that a
// reply need not touch it. Of up to 1000 ids last seen before the cutoff,
// forgets those whose state has gone and moves the others to when their
// state was last written; returns how many stay.
constexpr std::string_view kExpire = R"lua(
local ids = redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', ARGV[1], 'LIMIT', 0, 1000)
local now = tonumber(ARGV[1]) + tonumber(ARGV[3])
for _, id in ipairs(ids) do
  local left = redis.call('PTTL', ARGV[2] .. 'conversation:' .. id)
  if left < 0 then
    redis.call('ZREM', KEYS[1], id)
  else
    redis.call('ZADD', KEYS[1], now - tonumber(ARGV[3]) + left, id)
  end
end
return redis.call('ZCARD', KEYS[1])
)lua";

std::string NowMs() {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

Status Unexpected(const RedisValue& value) {
  return Status::IOError("Redis answered what this server did not ask for: " + value.text);
}

// A conversation's value in Redis: "" while it is new, else a token of 16
// hexadecimal digits that each write draws afresh, the stream id of the
// last step its lines taught, a line end, and its Conversation::State.
constexpr std::size_t kTokenSize = 16;

std::optional<SharedStateCache::Copy> ParseValue(std::string_view value) {
  if (value.empty()) return SharedStateCache::Copy{"", "0-0", "", false};
  const std::size_t end = value.find('\n', kTokenSize);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view step = value.substr(kTokenSize, end - kTokenSize);
  if (!StreamId::Parse(step)) return std::nullopt;
  return SharedStateCache::Copy{std::string(value.substr(0, kTokenSize)), std::string(step),
                                std::string(value.substr(end + 1)), false};
}

// Unpredictable enough that no two writes of one conversation draw alike.
std::string NewToken() {
  thread_local std::mt19937_64 random = [] {
    const std::string seed = ConversationId::Random().Text();
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  char text[kTokenSize + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(text, kTokenSize);
}

}  // namespace

SharedConversations::SharedConversations(Mind& mind, Replication& replication,
                                         ConversationLimits limits)
    : mind_(mind),
      replication_(replication),
      limits_(limits),
      prefix_(replication.settings().prefix),
      set_key_(prefix_ + "conversations") {}

std::string SharedConversations::Key(std::string_view kind, const ConversationId& id) const {
  return prefix_ + std::string(kind) + id.Text();
}

StatusOr<std::optional<ConversationId>> SharedConversations::Open() {
  const std::string cap = std::to_string(limits_.max_open);
  const std::string ttl = std::to_string(limits_.idle.count());
  // 128 random bits do not collide in practice; drawing again costs nothing.
  for (;;) {
    const ConversationId id = ConversationId::Random();
    const std::string text = id.Text();
    StatusOr<RedisValue> opened = replication_.Redis().Eval(
        kOpen, {set_key_, Key("conversation:", id)}, {cap, NowMs(), text, ttl});
    if (!opened.ok()) return opened.status();
    if (opened->kind != RedisValue::Kind::kInteger) return Unexpected(*opened);
    if (opened->integer == 0) return std::optional<ConversationId>();
    if (opened->integer == 1) return std::optional<ConversationId>(id);
  }
}

// One request's turn in a conversation, from reading its value to
// writing the new one, carried from one answer of Redis to the next.
struct SharedConversations::Turn {
  const ConversationId id;
  const std::string key;
  const std::function<void(Conversation&)> use;
  AsyncRedisCommands& redis;
  const Finished finished;
  const std::chrono::steady_clock::time_point deadline;
  // The value replied from.
  SharedStateCache::Copy latest;
  // What this reply writes, and its token.
  std::string token;
  std::string state;
  int attempts = 0;
};

void SharedConversations::With(const ConversationId& id, std::function<void(Conversation&)> use,
                               AsyncRedisCommands* redis, Finished finished) {
  std::optional<BlockingRedisCommands> blocking;
  if (!redis) redis = &blocking.emplace(replication_.Redis());
  auto turn = std::make_shared<Turn>(Turn{id,
                                          Key("conversation:", id),
                                          std::move(use),
                                          *redis,
                                          std::move(finished),
                                          std::chrono::steady_clock::now() + kLongestWait,
                                          {},
                                          {},
                                          {},
                                          0});
  std::optional<SharedStateCache::Copy> cached = cache_.Take(id);
  if (cached && !cached->moved) {
    turn->latest = std::move(*cached);
    return Reply(turn);
  }
  std::string cached_token = cached ? std::move(cached->token) : std::string();
  redis->Send({"GET", turn->key}, [this, turn, cached_token = std::move(cached_token)](
                                      StatusOr<RedisValue> read) {
    if (!read.ok()) return turn->finished(read.status(), nullptr);
    if (read->nil()) return turn->finished(false, nullptr);
    std::optional<SharedStateCache::Copy> value;
    if (read->kind == RedisValue::Kind::kString) value = ParseValue(read->text);
    if (!value) {
      return turn->finished(false, std::make_exception_ptr(std::runtime_error(
                                       "the conversation's value in Redis is damaged")));
    }
    turn->latest = std::move(*value);
    // A copy that was the latest after all: the conversation came back.
    turn->latest.moved = !cached_token.empty() && cached_token != turn->latest.token;
    Reply(turn);
  });
}

void SharedConversations::Reply(const std::shared_ptr<Turn>& turn) {
  const SharedStateCache::Copy& latest = turn->latest;
  // The conversation's own lessons come before its next reply, wherever
  // they were taught. Seldom waited for: its last line went to another
  // replica, whose step this one has not taken yet.
  if (const StreamId step = *StreamId::Parse(latest.step); replication_.Taken() < step) {
    if (Status learned = replication_.WaitLearned(step); !learned.ok()) {
      return turn->finished(learned, nullptr);
    }
  }
  const std::string ttl = std::to_string(limits_.idle.count());
  std::vector<std::string_view> arguments;
  std::string time;
  // The arguments point into it.
  std::optional<Conversation> conversation;
  try {
    conversation.emplace(mind_);
    conversation->SetLabel(turn->id.Text());
    if (!latest.state.empty()) {
      if (Status restored = conversation->RestoreState(latest.state); !restored.ok()) {
        throw std::runtime_error("the conversation's state in Redis is damaged: " +
                                 restored.message());
      }
    }
    turn->use(*conversation);
    turn->token = NewToken();
    turn->state = conversation->State();
    arguments = {latest.token, turn->token, latest.step, turn->state, ttl};
    if (const TaughtPair* pair = conversation->LastShared()) {
      time = std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(pair->time.time_since_epoch())
              .count());
      arguments.insert(arguments.end(), {"op", "learn", "key", pair->key, "reply", pair->reply,
                                         "conversation", pair->conversation, "time", time});
    }
  } catch (...) {
    return turn->finished(false, std::current_exception());
  }
  // The arguments are sent before Eval returns.
  turn->redis.Eval(kWrite, {turn->key, replication_.stream_key()}, arguments,
                   [this, turn](StatusOr<RedisValue> written) { Written(turn, written); });
}

void SharedConversations::Written(const std::shared_ptr<Turn>& turn,
                                  StatusOr<RedisValue>& written) {
  if (!written.ok()) return turn->finished(written.status(), nullptr);
  std::vector<RedisValue>& answer = written->elements;
  if (written->kind != RedisValue::Kind::kArray || answer.empty() ||
      answer[0].kind != RedisValue::Kind::kInteger) {
    return turn->finished(Unexpected(*written), nullptr);
  }
  if (answer[0].integer < 0) return turn->finished(false, nullptr);
  if (answer[0].integer == 1 && answer.size() == 2) {
    try {
      cache_.Keep(turn->id,
                  {std::move(turn->token), std::move(answer[1].text), std::move(turn->state),
                   turn->latest.moved},
                  SharedStateCache::Clock::now());
    } catch (const std::bad_alloc&) {
      // Without the copy, the next line reads the conversation from Redis.
    }
    return turn->finished(true, nullptr);
  }
  // Another request wrote first: reply again, from what it left.
  std::optional<SharedStateCache::Copy> value;
  if (answer.size() == 2 && answer[1].kind == RedisValue::Kind::kString) {
    value = ParseValue(answer[1].text);
  }
  if (!value) return turn->finished(Unexpected(*written), nullptr);
  if (++turn->attempts >= kMostAttempts || std::chrono::steady_clock::now() > turn->deadline) {
    return turn->finished(Status::Busy("other requests kept changing the conversation"), nullptr);
  }
  turn->latest = std::move(*value);
  turn->latest.moved = true;
  Reply(turn);
}

StatusOr<bool> SharedConversations::Close(const ConversationId& id) {
  cache_.Take(id);
  StatusOr<std::vector<RedisValue>> closed = replication_.Redis().Pipeline(
      {{"DEL", Key("conversation:", id)}, {"ZREM", set_key_, id.Text()}});
  if (!closed.ok()) return closed.status();
  return closed.value()[0].integer > 0;
}

Status SharedConversations::Expire() {
  cache_.DropOlder(SharedStateCache::Clock::now() - limits_.idle);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.idle);
  const std::string cutoff = std::to_string((now - idle).count());
  const std::string idle_ms = std::to_string(idle.count());
  StatusOr<RedisValue> left =
      replication_.Redis().Eval(kExpire, {set_key_}, {cutoff, prefix_, idle_ms});
  if (!left.ok()) return left.status();
  if (left->kind == RedisValue::Kind::kError) return Status::IOError("Redis: " + left->text);
  if (left->kind != RedisValue::Kind::kInteger) return Unexpected(*left);
  open_.store(static_cast<std::size_t>(left->integer), std::memory_order_relaxed);
  return {};
}

}  // namespace chatmind::serve
