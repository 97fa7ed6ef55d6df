#include "shared_conversations.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace chatmind::serve {
namespace {

using namespace std::chrono_literals;

// How long a request tries to write its reply's state while other requests
// for the same conversation write theirs first.
constexpr auto kLongestWait = 10000ms;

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
struct SharedValue {
  std::string_view token;
  StreamId step;
  std::string_view state;
};

std::optional<SharedValue> ParseValue(std::string_view value) {
  if (value.empty()) return SharedValue{};
  constexpr std::size_t kTokenSize = 16;
  const std::size_t end = value.find('\n', kTokenSize);
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<StreamId> step = StreamId::Parse(value.substr(kTokenSize, end - kTokenSize));
  if (!step) return std::nullopt;
  return SharedValue{value.substr(0, kTokenSize), *step, value.substr(end + 1)};
}

// Unpredictable enough that no two writes of one conversation draw alike.
std::string NewToken() {
  thread_local std::mt19937_64 random = [] {
    const std::string seed = ConversationId::Random().Text();
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(text, 16);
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

StatusOr<bool> SharedConversations::With(const ConversationId& id,
                                         const std::function<void(Conversation&)>& use) {
  RedisCommands& redis = replication_.Redis();
  const std::string key = Key("conversation:", id);
  const std::optional<SharedStateCache::Copy> cached = cache_.Find(id);
  SharedStateCache::Copy latest;
  if (cached && !cached->moved) {
    latest = *cached;
  } else {
    StatusOr<RedisValue> read = redis.Command({"GET", key});
    if (!read.ok()) return read.status();
    if (read->nil()) {
      cache_.Erase(id);
      return false;
    }
    if (read->kind != RedisValue::Kind::kString) return Unexpected(*read);
    latest.value = std::move(read->text);
    // A copy that was the latest after all: the conversation came back.
    latest.moved = cached && cached->value != latest.value;
  }
  const std::string ttl = std::to_string(limits_.idle.count());
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    const std::optional<SharedValue> value = ParseValue(latest.value);
    if (!value) throw std::runtime_error("the conversation's value in Redis is damaged");
    // The conversation's own lessons come before its next reply, wherever
    // they were taught.
    if (replication_.Taken() < value->step) {
      if (Status learned = replication_.WaitLearned(value->step); !learned.ok()) return learned;
    }
    Conversation conversation(mind_);
    conversation.SetLabel(id.Text());
    if (!value->state.empty()) {
      if (Status restored = conversation.RestoreState(value->state); !restored.ok()) {
        throw std::runtime_error("the conversation's state in Redis is damaged: " +
                                 restored.message());
      }
    }
    use(conversation);

    const std::string token = NewToken();
    const std::string step = value->step.Text();
    std::string state = conversation.State();
    std::vector<std::string_view> arguments = {value->token, token, step, state, ttl};
    std::string time;
    if (const TaughtPair* pair = conversation.LastShared()) {
      time = std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(pair->time.time_since_epoch())
              .count());
      arguments.insert(arguments.end(), {"op", "learn", "key", pair->key, "reply", pair->reply,
                                         "conversation", pair->conversation, "time", time});
    }
    StatusOr<RedisValue> written = redis.Eval(kWrite, {key, replication_.stream_key()}, arguments);
    if (!written.ok()) return written.status();
    const std::vector<RedisValue>& answer = written->elements;
    if (written->kind != RedisValue::Kind::kArray || answer.empty() ||
        answer[0].kind != RedisValue::Kind::kInteger) {
      return Unexpected(*written);
    }
    if (answer[0].integer < 0) {
      cache_.Erase(id);
      return false;
    }
    if (answer[0].integer == 1 && answer.size() == 2) {
      cache_.Keep(id, {token + answer[1].text + '\n' + state, latest.moved},
                  SharedStateCache::Clock::now());
      return true;
    }
    // Another request wrote first: reply again, from what it left.
    if (answer.size() != 2 || answer[1].kind != RedisValue::Kind::kString) {
      return Unexpected(*written);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return Status::Busy("other requests kept changing the conversation for too long");
    }
    latest = {std::move(written.value().elements[1].text), true};
  }
}

StatusOr<bool> SharedConversations::Close(const ConversationId& id) {
  cache_.Erase(id);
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
