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

// KEYS: the lock, the conversation. ARGV: the token, the lease in ms.
// Returns {0} for no such conversation, {1} while another holds it, and
// {2, state} once this request holds it.
constexpr std::string_view kTake = R"lua(
local state = redis.call('GET', KEYS[2])
if not state then return {0} end
if not redis.call('SET', KEYS[1], ARGV[1], 'NX', 'PX', ARGV[2]) then return {1} end
return {2, state}
)lua";

// KEYS: the lock, the conversation, the set of open ids, the stream. ARGV:
// the token, the new state, its time to live in seconds, the id, now in
// ms, then the fields of the step to append, if any. Returns the step's
// id, or "" when there is none.
constexpr std::string_view kFinish = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then
  return redis.error_reply('LOST the conversation was held too long and taken by another request')
end
local step = ''
if #ARGV > 5 then step = redis.call('XADD', KEYS[4], '*', unpack(ARGV, 6)) end
redis.call('SET', KEYS[2], ARGV[2], 'EX', ARGV[3])
redis.call('ZADD', KEYS[3], ARGV[5], ARGV[4])
redis.call('DEL', KEYS[1])
return step
)lua";

// KEYS: the lock. ARGV: the token.
constexpr std::string_view kRelease = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
return 1
)lua";

// KEYS: the set of open ids. ARGV: the cutoff in ms, the prefix. Closes up
// to 1000 idle conversations that no request holds; returns how many stay.
constexpr std::string_view kExpire = R"lua(
local ids = redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', ARGV[1], 'LIMIT', 0, 1000)
for _, id in ipairs(ids) do
  if redis.call('EXISTS', ARGV[2] .. 'lock:' .. id) == 0 then
    redis.call('DEL', ARGV[2] .. 'conversation:' .. id)
    redis.call('ZREM', KEYS[1], id)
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
    StatusOr<RedisValue> opened = replication_.ThreadConnection().Eval(
        kOpen, {set_key_, Key("conversation:", id)}, {cap, NowMs(), text, ttl});
    if (!opened.ok()) return opened.status();
    if (opened->kind != RedisValue::Kind::kInteger) return Unexpected(*opened);
    if (opened->integer == 0) return std::optional<ConversationId>();
    if (opened->integer == 1) return std::optional<ConversationId>(id);
  }
}

StatusOr<bool> SharedConversations::With(const ConversationId& id,
                                         const std::function<void(Conversation&)>& use) {
  RedisConnection& redis = replication_.ThreadConnection();
  const std::string lock = Key("lock:", id);
  const std::string state_key = Key("conversation:", id);
  const std::string token = ConversationId::Random().Text();
  const std::string lease = std::to_string(kLease.count());
  // Held by another request: wait for it, a little longer each time.
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  auto pause = 200us;
  StatusOr<RedisValue> taken = redis.Eval(kTake, {lock, state_key}, {token, lease});
  while (taken.ok() && taken->kind == RedisValue::Kind::kArray && !taken->elements.empty() &&
         taken->elements[0].integer == 1) {
    if (std::chrono::steady_clock::now() > deadline) {
      return Status::Busy("another request held the conversation for too long");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(2 * pause, 20ms);
    taken = redis.Eval(kTake, {lock, state_key}, {token, lease});
  }
  if (!taken.ok()) return taken.status();
  if (taken->kind != RedisValue::Kind::kArray || taken->elements.empty()) {
    return Unexpected(*taken);
  }
  if (taken->elements[0].integer == 0) return false;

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
                                        std::to_string(limits_.idle.count()), id.Text(), NowMs()};
  if (const TaughtPair* pair = conversation.LastShared()) {
    const std::string time = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(pair->time.time_since_epoch())
            .count());
    arguments.insert(arguments.end(), {"op", "learn", "key", pair->key, "reply", pair->reply,
                                       "conversation", pair->conversation, "time", time});
  }
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  StatusOr<RedisValue> finished =
      redis.Eval(kFinish, {lock, state_key, set_key_, replication_.stream_key()}, views);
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
  StatusOr<std::vector<RedisValue>> closed = replication_.ThreadConnection().Pipeline(
      {{"DEL", Key("conversation:", id)}, {"ZREM", set_key_, id.Text()}});
  if (!closed.ok()) return closed.status();
  return closed.value()[0].integer > 0;
}

void SharedConversations::Expire() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::string cutoff = std::to_string((now - limits_.idle).count());
  StatusOr<RedisValue> left =
      replication_.ThreadConnection().Eval(kExpire, {set_key_}, {cutoff, prefix_});
  if (left.ok() && left->kind == RedisValue::Kind::kInteger) {
    open_.store(static_cast<std::size_t>(left->integer), std::memory_order_relaxed);
  }
}

}  // namespace chatmind::serve
