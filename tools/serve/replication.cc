/*
 * Keeps several replicas' minds in step through a Redis stream. Whichever replica receives a
 * change appends it with XADD, and one follower thread per replica reads the stream with XREAD and
 * applies each step, in stream order, to its own Mind. Save and Forget append a step, then wait on
 * taken_changed_ until this replica's follower has taken it, and collect the result it left in
 * results_. A save step also stores the file's bytes as a snapshot in Redis and trims the stream;
 * Start uses that snapshot to bring a replica's file up to date and must run before Follow. mutex_
 * guards taken_, results_, health_ and lost_, which the follower writes and callers read.
 */
#include "replication.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace chatmind::serve {
namespace {

using namespace std::chrono_literals;

// How long the follower waits in XREAD for new steps before it looks again,
// and so how long a stopping server may wait for it.
constexpr auto kFollowBlock = 100ms;
// Backoff while Redis is unavailable.
constexpr auto kFirstRetry = 50ms;
// The pause doubles from kFirstRetry up to this cap: 50, 100, 200, 400, 800 and 1600 ms, then 2000
// ms for every later try.
constexpr auto kLongestRetry = 2000ms;
// Results of saves and forgettings that nobody here waits for are dropped
// after this long.
constexpr std::uint64_t kResultMs = 60000;

// Keeps the save's bytes as the snapshot, and trims the stream to the save
// before it, unless a replica did so for this save or a later one already.
constexpr std::string_view kKeepSnapshot = R"lua(
local function newer(a, b)
  local am, as = string.match(a, '^(%d+)-(%d+)$')
  local bm, bs = string.match(b, '^(%d+)-(%d+)$')
  am, as, bm, bs = tonumber(am), tonumber(as), tonumber(bm), tonumber(bs)
  return am > bm or (am == bm and as > bs)
end
local old = redis.call('HGET', KEYS[1], 'id')
if old and not newer(ARGV[1], old) then return 0 end
redis.call('HSET', KEYS[1], 'id', ARGV[1], 'hash', ARGV[2], 'mind', ARGV[3],
           'trimmed', old or '0-0')
if old then redis.call('XTRIM', KEYS[2], 'MINID', old) end
return 1
)lua";

// A 64-bit FNV-1a hash of a mind file's bytes, to tell whether a replica's
// file is a snapshot's without sending it.
std::string HashOf(std::string_view bytes) {
  // Each byte is XORed into the hash, which is then multiplied; the 64-bit arithmetic wraps.
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // %016llx zero-pads to 16 hex digits, with one more byte for the terminator, so every hash has
  // the same form as the 'hash' field that Start compares.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A missing file reads as an empty string rather than failing.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Writes `bytes` over the file at `path` through a temporary beside it,
// renamed over it, so that it holds either its old or its new bytes.
Status WriteWhole(const std::string& path, std::string_view bytes) {
  // The temporary sits beside the file, so the rename stays within one directory and replaces the
  // file in one step.
  const std::string temporary = path + ".snapshot";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file) return Status::IOError("cannot write '" + temporary + "'");
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    return Status::FromSystemError("cannot replace '" + path + "': " + error.message(), error);
  }
  return {};
}

std::string Field(const std::vector<std::string>& fields, std::string_view name) {
  // Fields alternate name and value; a trailing name without a value is ignored, and a missing
  // name gives an empty string.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i] == name) return fields[i + 1];
  }
  return {};
}

}  // namespace

std::optional<StreamId> StreamId::Parse(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  StreamId id;
  const auto ms = std::from_chars(text.data(), text.data() + dash, id.ms);
  const auto seq = std::from_chars(text.data() + dash + 1, text.data() + text.size(), id.seq);
  // Both halves must be numbers that fill their part exactly: "1700-3" gives ms 1700 and seq 3,
  // while "1700", "1700-" and "1700-3x" give nullopt.
  if (ms.ec != std::errc() || ms.ptr != text.data() + dash || seq.ec != std::errc() ||
      seq.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return id;
}

std::string StreamId::Text() const { return std::to_string(ms) + "-" + std::to_string(seq); }

Replication::Replication(Mind& mind, ReplicationSettings settings)
    : mind_(mind),
      settings_(std::move(settings)),
      stream_key_(settings_.prefix + "stream"),
      snapshot_key_(settings_.prefix + "snapshot") {
  // Two a processor: fewer left groups waiting for each other's exchange,
  // more made smaller groups, in the replicas' benchmark.
  const std::size_t lanes = 2 * std::max(1u, std::thread::hardware_concurrency());
  // With 8 hardware threads this makes 16 lanes; a hardware_concurrency of 0 still gives 2.
  for (std::size_t i = 0; i < lanes; ++i) {
    lanes_.push_back(std::make_unique<GroupedRedisConnection>(settings_.redis, kRedisTimeout));
  }
}

RedisCommands& Replication::Redis() {
  static std::atomic<std::size_t> threads{0};
  // Each thread takes the next number from a counter shared across the process on its first call
  // and keeps it, so it always uses the same lane; threads beyond the lane count share lanes in
  // turn.
  thread_local const std::size_t thread = threads.fetch_add(1, std::memory_order_relaxed);
  return *lanes_[thread % lanes_.size()];
}

Replication::~Replication() {
  {
    // stopping_ is set under mutex_, so a follower that has checked its predicate but not yet
    // begun waiting on stopped_ cannot miss the notify.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // join waits for the follower to finish its current XREAD, which blocks for at most
  // kFollowBlock.
  if (follower_.joinable()) follower_.join();
}

Status Replication::Start(const std::function<void(const Status&)>& waiting) {
  RedisCommands& redis = Redis();
  // Only the id and the hash are fetched here; the mind's bytes are fetched only when the local
  // file's hash differs.
  StatusOr<RedisValue> snapshot = redis.Command({"HMGET", snapshot_key_, "id", "hash"});
  bool said = false;
  // Retries until Redis answers or the destructor sets stopping_; waiting hears only of the first
  // failure.
  for (auto pause = kFirstRetry; !snapshot.ok(); pause = std::min(2 * pause, kLongestRetry)) {
    if (!said) waiting(snapshot.status());
    said = true;
    if (stopping_) return snapshot.status();
    std::this_thread::sleep_for(pause);
    snapshot = redis.Command({"HMGET", snapshot_key_, "id", "hash"});
  }
  const std::vector<RedisValue>& values = snapshot->elements;
  // When there is no snapshot yet (a nil id), taken_ keeps its default, so the follower reads the
  // stream from its start.
  if (values.size() == 2 && !values[0].nil()) {
    const std::optional<StreamId> id = StreamId::Parse(values[0].text);
    if (!id) return Status::Corruption("the snapshot's id in Redis is no stream id");
    if (HashOf(ReadWhole(settings_.mind_path)) != values[1].text) {
      StatusOr<RedisValue> bytes = redis.Command({"HGET", snapshot_key_, "mind"});
      if (!bytes.ok()) return bytes.status();
      if (Status written = WriteWhole(settings_.mind_path, bytes->text); !written.ok()) {
        return written;
      }
    }
    // taken_ becomes the snapshot's save step, so the follower reads only the steps after it,
    // which the snapshot does not already hold.
    taken_ = *id;
  }
  // The mind loads the file in either case, whether it was just replaced or already matched.
  return mind_.Load(settings_.mind_path);
}

void Replication::Follow() {
  follower_ = std::thread([this] { FollowLoop(); });
}

StatusOr<StreamId> Replication::Append(const std::vector<std::string_view>& fields) {
  // "*" lets Redis choose the id, later than any id already in the stream, so every replica meets
  // the step at the same place.
  std::vector<std::string_view> command = {"XADD", stream_key_, "*"};
  command.insert(command.end(), fields.begin(), fields.end());
  StatusOr<RedisValue> added = Redis().Command(command);
  if (!added.ok()) return added.status();
  const std::optional<StreamId> id = StreamId::Parse(added->text);
  if (!id) return Status::IOError("Redis did not add the step: " + added->text);
  return *id;
}

StatusOr<Replication::StepResult> Replication::WaitTaken(const StreamId& id) {
  std::unique_lock lock(mutex_);
  // The wait ends when this replica has taken this step or a later one, or when the follower has
  // given up; settings_.patience bounds it.
  const bool ended = taken_changed_.wait_for(lock, settings_.patience,
                                             [&] { return taken_ >= id || !lost_.ok(); });
  // If the follower gave up before reaching the step, lost_ is returned; if it had already taken
  // the step, that step's result is still returned.
  if (taken_ < id && !lost_.ok()) return lost_;
  if (!ended) {
    return Status::IOError("this replica did not take the step " + id.Text() + " within " +
                           std::to_string(settings_.patience.count()) + " ms" +
                           (health_.ok() ? "" : ": " + health_.message()));
  }
  const auto result = results_.find(id);
  // A step that kept no result, or whose result was already collected or pruned, comes back as a
  // default StepResult.
  if (result == results_.end()) return StepResult{};
  StepResult taken = result->second;
  // Each result is handed out once, and erasing it keeps results_ from holding results that were
  // already collected.
  results_.erase(result);
  return taken;
}

Status Replication::Save() {
  // Every replica's follower performs the save when it reaches this step, so all replicas save the
  // same state.
  StatusOr<StreamId> id = Append({"op", "save"});
  if (!id.ok()) return id.status();
  StatusOr<StepResult> taken = WaitTaken(id.value());
  return taken.ok() ? taken->status : taken.status();
}

StatusOr<std::size_t> Replication::Forget(std::string_view key, std::string_view reply) {
  StatusOr<StreamId> id = Append({"op", "forget", "key", key, "reply", reply});
  if (!id.ok()) return id.status();
  StatusOr<StepResult> taken = WaitTaken(id.value());
  if (!taken.ok()) return taken.status();
  if (!taken->status.ok()) return taken->status;
  return taken->forgotten;
}

void Replication::FollowLoop() {
  // The follower uses its own connection, outside the lanes, with a timeout that covers the XREAD
  // block, so an empty wait is not mistaken for a broken connection.
  RedisConnection redis(settings_.redis, kFollowBlock + kRedisTimeout);
  StreamId from;
  {
    const std::lock_guard lock(mutex_);
    // The follower starts right after the step that Start took from the snapshot.
    from = taken_;
  }
  auto pause = kFirstRetry;
  while (!stopping_) {
    const std::string block = std::to_string(kFollowBlock.count());
    const std::string after = from.Text();
    // XREAD returns at most 256 entries with ids strictly after `after`, or nil once it has waited
    // kFollowBlock with nothing new.
    StatusOr<RedisValue> read =
        redis.Command({"XREAD", "COUNT", "256", "BLOCK", block, "STREAMS", stream_key_, after});
    if (read.ok() && read->kind == RedisValue::Kind::kError) {
      read = Status::IOError("Redis refused to read the stream: " + read->text);
    }
    if (!read.ok()) {
      std::unique_lock lock(mutex_);
      health_ = read.status();
      // Waits out the backoff pause, and wakes early when the destructor sets stopping_.
      stopped_.wait_for(lock, pause, [this] { return stopping_.load(); });
      pause = std::min(2 * pause, kLongestRetry);
      continue;
    }
    pause = kFirstRetry;
    {
      const std::lock_guard lock(mutex_);
      health_ = Status();
    }
    if (read->nil() || read->elements.empty()) continue;
    // [[stream, [[id, [field, value, ...]], ...]]]
    const std::vector<RedisValue>& entries = read->elements[0].elements[1].elements;
    const std::optional<StreamId> first =
        entries.empty() ? std::nullopt : StreamId::Parse(entries[0].elements[0].text);
    // Only the first entry of a batch is checked, because a trim removes steps only from the
    // stream's start.
    StatusOr<bool> missed = first ? Missed(redis, from, *first) : false;
    if (!missed.ok()) continue;  // Redis went away: read again
    if (missed.value()) {
      {
        const std::lock_guard lock(mutex_);
        lost_ = Status::Corruption(
            "this replica fell more than a save behind, and the stream no longer holds the "
            "steps it missed; start it again to go on from the last save");
      }
      taken_changed_.notify_all();
      // The thread ends here; from then on WaitTaken returns lost_ for every step not yet taken.
      return;
    }
    for (const RedisValue& entry : entries) {
      const std::optional<StreamId> id = StreamId::Parse(entry.elements[0].text);
      if (!id) continue;
      std::vector<std::string> fields;
      for (const RedisValue& field : entry.elements[1].elements) fields.push_back(field.text);
      // from advances with each entry, so the next XREAD continues right after the last step
      // taken; an entry whose id does not parse is skipped and leaves from unchanged.
      TakeStep(*id, fields);
      from = *id;
    }
  }
}

StatusOr<bool> Replication::Missed(RedisCommands& redis, const StreamId& from,
                                   const StreamId& first) {
  StatusOr<RedisValue> trimmed = redis.Command({"HGET", snapshot_key_, "trimmed"});
  if (!trimmed.ok()) return trimmed.status();
  const std::optional<StreamId> to =
      trimmed->kind == RedisValue::Kind::kString ? StreamId::Parse(trimmed->text) : std::nullopt;
  // Steps are missing when this replica stands before the trim point and the first step it still
  // finds is at or past that point: from 10-0, trimmed 20-0 and first 25-0 give true, while a
  // trimmed value of 0-0 never does.
  return to && from < *to && first >= *to;
}

void Replication::TakeStep(const StreamId& id, const std::vector<std::string>& fields) {
  const std::string op = Field(fields, "op");
  StepResult taken;
  bool kept = false;
  if (op == "learn") {
    TaughtPair pair;
    pair.key = Field(fields, "key");
    pair.reply = Field(fields, "reply");
    pair.conversation = Field(fields, "conversation");
    std::int64_t ms = 0;
    const std::string time = Field(fields, "time");
    // An unreadable time leaves ms at 0, because from_chars does not write on failure.
    std::from_chars(time.data(), time.data() + time.size(), ms);
    pair.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    // A learn step keeps no result, so no caller can collect one for it.
    if (!pair.key.empty() && !pair.reply.empty()) mind_.Learn(pair);
  } else if (op == "forget") {
    StatusOr<std::size_t> forgotten = mind_.Forget(Field(fields, "key"), Field(fields, "reply"));
    taken.status = forgotten.status();
    if (forgotten.ok()) taken.forgotten = forgotten.value();
    kept = true;
  } else if (op == "save") {
    // Each replica saves its own file at the same stream position, and only after a save that
    // succeeded does it offer the bytes as the snapshot.
    taken.status = mind_.Save(settings_.mind_path);
    if (taken.status.ok()) KeepSnapshot(id);
    kept = true;
  }
  {
    const std::lock_guard lock(mutex_);
    taken_ = id;
    if (kept) results_[id] = taken;
    // results_ is ordered by id, so the oldest come first: a result at 1000-0 is dropped when step
    // 62000-0 is taken, because 1000 + 60000 < 62000.
    while (!results_.empty() && results_.begin()->first.ms + kResultMs < id.ms) {
      results_.erase(results_.begin());
    }
  }
  // The notify comes after the lock is released, so woken waiters can take the lock at once.
  taken_changed_.notify_all();
}

void Replication::KeepSnapshot(const StreamId& id) {
  // Each replica has written the same bytes; the first that gets here
  // sends them, and the others see that it did and send nothing.
  RedisCommands& redis = Redis();
  // This check avoids sending the mind's bytes when another replica already kept this save or a
  // later one; the script checks again inside Redis, because two replicas can pass this point
  // together.
  StatusOr<RedisValue> current = redis.Command({"HGET", snapshot_key_, "id"});
  if (current.ok() && !current->nil()) {
    const std::optional<StreamId> kept = StreamId::Parse(current->text);
    if (kept && *kept >= id) return;
  }
  const std::string bytes = ReadWhole(settings_.mind_path);
  const std::string hash = HashOf(bytes);
  const std::string text = id.Text();
  // The answer is not used: per the script, 0 means a snapshot from this save or a later one was
  // already kept, and 1 means this one was.
  redis.Eval(kKeepSnapshot, {snapshot_key_, stream_key_}, {text, hash, bytes});
}

StreamId Replication::Taken() const {
  const std::lock_guard lock(mutex_);
  return taken_;
}

Status Replication::Lost() const {
  const std::lock_guard lock(mutex_);
  return lost_;
}

Status Replication::Health() const {
  const std::lock_guard lock(mutex_);
  return health_;
}

double Replication::BehindSeconds() {
  // XINFO STREAM answers with a flat list of names and values; only last-generated-id is used.
  StatusOr<RedisValue> info = Redis().Command({"XINFO", "STREAM", stream_key_});
  if (!info.ok() || info->kind != RedisValue::Kind::kArray) return 0;
  for (std::size_t i = 0; i + 1 < info->elements.size(); i += 2) {
    if (info->elements[i].text != "last-generated-id") continue;
    const std::optional<StreamId> last = StreamId::Parse(info->elements[i + 1].text);
    const std::lock_guard lock(mutex_);
    if (!last || *last <= taken_) return 0;
    // Only the millisecond parts count: last 5000-0 and taken 3500-2 give 1.5 seconds. A failed or
    // unexpected answer, or a replica that is not behind, gives 0.
    return static_cast<double>(last->ms - std::min(last->ms, taken_.ms)) / 1000.0;
  }
  return 0;
}

}  // namespace chatmind::serve
