#include "shared_conversations.h"

#include <stdexcept>

#include "shared_value.h"

namespace chatmind::serve {
namespace {

using namespace std::chrono_literals;
using namespace shared_value;

// How long, and how many times, a request replies again while other
// requests for the same conversation write theirs first.
constexpr auto kLongestWait = 10000ms;
constexpr int kMostAttempts = 100;

// KEYS: the set of open ids, the conversation. ARGV: the cap, now in ms,
// the id, the time to live in seconds, the value of a new conversation.
constexpr std::string_view kOpen = R"lua(
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[1]) then return 0 end
if not redis.call('SET', KEYS[2], ARGV[5], 'NX', 'EX', ARGV[4]) then return -1 end
redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3])
return 1
)lua";

// KEYS: the conversation, the stream. ARGV: the token and the end of the
// value the reply was made from; the new token and end, or nothing when
// the new value comes whole; the time to live in seconds; where the bytes
// go; the new value whole (naming the step the old one named), or the
// bytes that the line added to the state, which fit the value's room; then
// the fields of the step to append, if any. Writes the new value, with
// the appended step's id in its place, when the conversation still holds
// the token: {1, the step's id} or {1}; else changes nothing and returns
// {0, what the conversation holds}, or {-1} when it is gone. The state
// passes through Lua once only, as an argument, and mostly only what a
// line added to it: Redis's Lua hashes every byte of every string it makes.
constexpr std::string_view kWrite = R"lua(
local checked = redis.call('GETRANGE', KEYS[1], 0, 23)
if checked == '' then return {-1} end
if checked ~= ARGV[1] then return {0, redis.call('GET', KEYS[1])} end
if ARGV[2] == '' then
  redis.call('SET', KEYS[1], ARGV[5], 'EX', ARGV[3])
else
  redis.call('SETRANGE', KEYS[1], ARGV[4], ARGV[5])
  redis.call('EXPIRE', KEYS[1], ARGV[3])
end
if #ARGV == 5 then
  if ARGV[2] ~= '' then redis.call('SETRANGE', KEYS[1], 0, ARGV[2]) end
  return {1}
end
local step = redis.call('XADD', KEYS[2], '*', unpack(ARGV, 6))
redis.call('SETRANGE', KEYS[1], 24 - #ARGV[2], ARGV[2] .. step .. string.rep(' ', 40 - #step))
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

std::runtime_error Damaged() {
  return std::runtime_error("the conversation's value in Redis is damaged");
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
        kOpen, {set_key_, Key("conversation:", id)}, {cap, NowMs(), text, ttl, Opened()});
    if (!opened.ok()) return opened.status();
    if (opened->kind != RedisValue::Kind::kInteger) return Unexpected(*opened);
    if (opened->integer == 0) return std::optional<ConversationId>();
    if (opened->integer == 1) return std::optional<ConversationId>(id);
  }
}

// One request's turn in a conversation, from reading its value to
// writing the new one, carried from one answer of Redis to the next.
struct SharedConversations::Turn {
  Turn(const ConversationId& id_, std::string key_, std::function<void(Conversation&)> use_,
       AsyncRedisCommands& redis_, Finished finished_)
      : id(id_),
        key(std::move(key_)),
        use(std::move(use_)),
        redis(redis_),
        finished(std::move(finished_)),
        deadline(std::chrono::steady_clock::now() + kLongestWait) {}

  const ConversationId id;
  const std::string key;
  const std::function<void(Conversation&)> use;
  AsyncRedisCommands& redis;
  const Finished finished;
  const std::chrono::steady_clock::time_point deadline;
  // The head and size of the value replied from, and the conversation as
  // it was: this replica's copy, or else the value read from Redis.
  std::string head;
  std::size_t size = 0;
  std::optional<Conversation> conversation;
  std::string read;
  // Whether the conversation's last line went to another replica.
  bool moved = false;
  // The head and size of the value this reply writes, and what it sends:
  // the value whole, or what the line added to the state.
  std::string written_head;
  std::size_t written_size = 0;
  std::string sent;
  int attempts = 0;

  // Replies next from `value`, well formed, which Redis holds.
  void Read(std::string value) {
    read = std::move(value);
    head = read.substr(0, kHeadSize);
    size = read.size();
    conversation.reset();
  }
};

void SharedConversations::With(const ConversationId& id, std::function<void(Conversation&)> use,
                               AsyncRedisCommands* redis, Finished finished) {
  std::optional<BlockingRedisCommands> blocking;
  if (!redis) redis = &blocking.emplace(replication_.Redis());
  auto turn = std::make_shared<Turn>(id, Key("conversation:", id), std::move(use), *redis,
                                     std::move(finished));
  std::optional<SharedStateCache::Copy> cached = cache_.Take(id);
  if (cached && !cached->moved) {
    turn->head = std::move(cached->head);
    turn->size = cached->size;
    turn->conversation.emplace(std::move(cached->conversation));
    return Reply(turn);
  }
  std::string cached_token = cached ? std::string(TokenOf(cached->head)) : std::string();
  redis->Send({"GET", turn->key},
              [this, turn, cached_token = std::move(cached_token)](StatusOr<RedisValue> read) {
                if (!read.ok()) return turn->finished(read.status(), nullptr);
                if (read->nil()) return turn->finished(false, nullptr);
                // Such as LOADING, from a Redis that restarted.
                if (read->kind != RedisValue::Kind::kString) {
                  return turn->finished(Unexpected(*read), nullptr);
                }
                if (!WellFormed(read->text)) {
                  return turn->finished(false, std::make_exception_ptr(Damaged()));
                }
                // A copy that was the latest after all: the conversation came back.
                turn->moved = !cached_token.empty() && cached_token != TokenOf(read->text);
                turn->Read(std::move(read->text));
                Reply(turn);
              });
}

void SharedConversations::Reply(const std::shared_ptr<Turn>& turn) {
  const std::string_view head = turn->head;
  // The conversation's own lessons come before its next reply, wherever
  // they were taught. Seldom waited for: its last line went to another
  // replica, whose step this one has not taken yet.
  if (const StreamId step = *StreamId::Parse(StepOf(head)); replication_.Taken() < step) {
    if (Status learned = replication_.WaitLearned(step); !learned.ok()) {
      return turn->finished(learned, nullptr);
    }
  }
  const std::string ttl = std::to_string(limits_.idle.count());
  std::vector<std::string_view> arguments;
  std::string offset;
  std::string time;
  std::optional<Conversation>& conversation = turn->conversation;
  try {
    // Where the state that Redis holds stands, when it holds one.
    std::optional<Conversation::StateMark> held;
    if (conversation) {
      held = conversation->Mark();
    } else {
      conversation.emplace(mind_);
      conversation->SetLabel(turn->id.Text());
      if (const std::string_view state = StateOf(turn->read); !state.empty()) {
        if (Status restored = conversation->RestoreState(state); !restored.ok()) {
          throw std::runtime_error("the conversation's state in Redis is damaged: " +
                                   restored.message());
        }
        held = conversation->Mark();
      }
    }
    turn->use(*conversation);
    const std::size_t end = EndOf(head);
    std::optional<std::string> later = held ? conversation->StateSince(*held) : std::nullopt;
    if (later && end + later->size() <= turn->size) {
      turn->sent = std::move(*later);
      turn->written_head = Head(NewToken(), end + turn->sent.size(), StepOf(head));
      turn->written_size = turn->size;
      offset = std::to_string(end);
      arguments = {CheckedOf(head), CheckedOf(turn->written_head), ttl, offset, turn->sent};
    } else {
      turn->sent = Whole(NewToken(), StepOf(head), conversation->State());
      turn->written_head = turn->sent.substr(0, kHeadSize);
      turn->written_size = turn->sent.size();
      arguments = {CheckedOf(head), "", ttl, "", turn->sent};
    }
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
  if (answer[0].integer == 1) {
    // As the script wrote it: with the step it appended, if any.
    std::string_view step = StepOf(turn->head);
    if (answer.size() == 2) {
      step = answer[1].text;
      if (step.size() > kStepSize || !StreamId::Parse(step)) {
        return turn->finished(Unexpected(*written), nullptr);
      }
    }
    try {
      cache_.Keep(turn->id,
                  {Head(TokenOf(turn->written_head), EndOf(turn->written_head), step),
                   std::move(*turn->conversation), turn->moved, turn->written_size},
                  SharedStateCache::Clock::now());
    } catch (const std::bad_alloc&) {
      // Without the copy, the next line reads the conversation from Redis.
    }
    return turn->finished(true, nullptr);
  }
  // Another request wrote first: reply again, from what it left.
  if (answer.size() != 2 || answer[1].kind != RedisValue::Kind::kString) {
    return turn->finished(Unexpected(*written), nullptr);
  }
  if (!WellFormed(answer[1].text)) return turn->finished(false, std::make_exception_ptr(Damaged()));
  if (++turn->attempts >= kMostAttempts || std::chrono::steady_clock::now() > turn->deadline) {
    return turn->finished(Status::Busy("other requests kept changing the conversation"), nullptr);
  }
  turn->moved = true;
  turn->Read(std::move(answer[1].text));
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
