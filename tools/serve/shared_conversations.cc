#include "shared_conversations.h"

#include <thread>

namespace chatmind::serve {
namespace {

using namespace std::chrono_literals;

// A request holds a conversation at most this long; one that takes longer
// (it cannot, but for a stopped machine) loses it to the next. A replica
// killed while it held one, or a Redis restarted with the lock in its
// append-only file, leaves the lock behind until then: shorter than the
// wait below, so that the next request outlasts it and the conversation
// goes on.
constexpr auto kLease = 2000ms;
// How long a request waits for a conversation another request holds.
constexpr auto kLongestWait = 10000ms;
static_assert(kLease < kLongestWait);

// KEYS: the set of open ids, the conversation. ARGV: the cap, now in ms,
// the id, the time to live in seconds.
constexpr std::string_view kOpen = R"lua(
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[1]) then return 0 end
if not redis.call('SET', KEYS[2], '', 'NX', 'EX', ARGV[4]) then return -1 end
redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3])
return 1
)lua";

// KEYS: the lock, the conversation, the stream. ARGV: the token, the new
// state, its time to live in seconds, then the fields of the step to
// append, if any. Returns the step's id, or "" when there is none.
constexpr std::string_view kFinish = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then
  return redis.error_reply('LOST the conversation was held too long and taken by another request')
end
local step = ''
if #ARGV > 3 then step = redis.call('XADD', KEYS[3], '*', unpack(ARGV, 4)) end
redis.call('SET', KEYS[2], ARGV[2], 'EX', ARGV[3])
redis.call('DEL', KEYS[1])
return step
)lua";

// KEYS: the lock. ARGV: the token.
constexpr std::string_view kRelease = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
return 1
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
  const std::string lock = Key("lock:", id);
  const std::string state_key = Key("conversation:", id);
  const std::string token = ConversationId::Random().Text();
  const std::string lease = std::to_string(kLease.count());
  // The lock and the state in one exchange, without a script: the state
  // counts only when the lock was taken.
  const auto take = [&]() -> StatusOr<RedisValue> {
    StatusOr<std::vector<RedisValue>> answers = redis.Pipeline(
        {{"MULTI"}, {"SET", lock, token, "NX", "PX", lease}, {"GET", state_key}, {"EXEC"}});
    if (!answers.ok()) return answers.status();
    return std::move(answers.value().back());
  };
  const auto held_by_another = [](const RedisValue& exec) {
    return exec.kind == RedisValue::Kind::kArray && exec.elements.size() == 2 &&
           exec.elements[0].nil();
  };
  // Held by another request: wait for it, a little longer each time.
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  auto pause = 200us;
  StatusOr<RedisValue> taken = take();
  while (taken.ok() && held_by_another(*taken)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return Status::Busy("another request held the conversation for too long");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(2 * pause, 20ms);
    taken = take();
  }
  if (!taken.ok()) return taken.status();
  if (taken->kind != RedisValue::Kind::kArray || taken->elements.size() != 2) {
    return Unexpected(*taken);
  }
  if (taken->elements[1].nil()) {
    redis.Eval(kRelease, {lock}, {token});
    return false;
  }

  Conversation conversation(mind_);
  conversation.SetLabel(id.Text());
  try {
    const std::string& state = taken->elements[1].text;
    if (!state.empty()) {
      if (Status restored = conversation.RestoreState(state); !restored.ok()) {
        throw std::runtime_error("the conversation's state in Redis is damaged: " +
                                 restored.message());
      }
    }
    use(conversation);
  } catch (...) {
    redis.Eval(kRelease, {lock}, {token});
    throw;
  }
  std::vector<std::string> arguments = {token, conversation.State(),
                                        std::to_string(limits_.idle.count())};
  if (const TaughtPair* pair = conversation.LastShared()) {
    const std::string time = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(pair->time.time_since_epoch())
            .count());
    arguments.insert(arguments.end(), {"op", "learn", "key", pair->key, "reply", pair->reply,
                                       "conversation", pair->conversation, "time", time});
  }
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  StatusOr<RedisValue> finished =
      redis.Eval(kFinish, {lock, state_key, replication_.stream_key()}, views);
  if (!finished.ok()) return finished.status();
  if (finished->kind == RedisValue::Kind::kError) {
    return Status::Busy("the conversation was taken by another request: " + finished->text);
  }
  if (!finished->text.empty()) {
    const std::optional<StreamId> step = StreamId::Parse(finished->text);
    if (!step) return Unexpected(*finished);
    if (Status learned = replication_.WaitLearned(*step); !learned.ok()) return learned;
  }
  return true;
}

StatusOr<bool> SharedConversations::Close(const ConversationId& id) {
  StatusOr<std::vector<RedisValue>> closed = replication_.Redis().Pipeline(
      {{"DEL", Key("conversation:", id)}, {"ZREM", set_key_, id.Text()}});
  if (!closed.ok()) return closed.status();
  return closed.value()[0].integer > 0;
}

Status SharedConversations::Expire() {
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
