#ifndef CHATMIND_TOOLS_SERVE_REPLICATION_H_
#define CHATMIND_TOOLS_SERVE_REPLICATION_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chatmind/mind.hpp"
#include "grouped_redis_connection.h"
#include "redis_client.h"

namespace chatmind::serve {

// A stream entry's id, "MS-SEQ", as two numbers that order like the stream.
struct StreamId {
  std::uint64_t ms = 0;
  std::uint64_t seq = 0;

  static std::optional<StreamId> Parse(std::string_view text);
  std::string Text() const;
  friend auto operator<=>(const StreamId&, const StreamId&) = default;
};

struct ReplicationSettings {
  RedisAddress redis;
  // Every key of this mind begins with it, so that minds share a Redis.
  std::string prefix = "chatmind:";
  // The replica's own copy of the mind file, which group saves write.
  std::string mind_path;
  // How long a request waits for its step to be taken here.
  std::chrono::milliseconds patience{10000};
};

// Replicas of one mind are one state machine: every step that changes what
// the mind knows (a learned pair, a forgotten one, a save) goes through one
// Redis Stream, and every replica takes the stream's steps in its order
// through the same rules. This replica's follower thread reads the stream
// and applies its steps to `mind`. A reply that taught a pair returns once
// Redis holds the pair's step; the conversation's next reply, on whatever
// replica, first waits until that replica took it (WaitLearned). A save or
// a forgetting returns once this replica took its step.
//
// Snapshots: a group save writes every replica's mind file at the same
// step; the first replica to take it keeps the file's bytes in Redis
// (PREFIX + "snapshot": id, hash, bytes) and trims the stream to the save
// before, so that the stream holds the steps of at most two saves. A
// replica that starts goes on from the snapshot; one that falls that far
// behind misses steps the stream no longer holds, and stops taking any
// (Lost), to start again.
//
// Threads: Append and Wait from any thread, over connections that threads
// share (Redis()); the follower thread blocks on one of its own. `mutex_`
// guards the taken position, the results of saves and forgettings, the
// connection state the health check reports, and whether steps were lost.
class Replication {
 public:
  Replication(Mind& mind, ReplicationSettings settings);
  ~Replication();

  Replication(const Replication&) = delete;
  Replication& operator=(const Replication&) = delete;

  // Loads the mind: from the snapshot when Redis has one (writing its bytes
  // over the mind file first, when the file is not that save's), else from
  // the mind file, which must then be the original every replica began
  // with. Waits for Redis, saying so through `waiting` at most once.
  Status Start(const std::function<void(const Status&)>& waiting);

  // Starts the follower thread: from now on the stream's steps are taken.
  void Follow();

  // The stream's key, for scripts that append to it.
  const std::string& stream_key() const { return stream_key_; }

  // Waits until the step `id`, which Redis holds, is taken here.
  Status WaitLearned(const StreamId& id) { return WaitTaken(id).status(); }

  // Appends a save or a forgetting and returns what it came to here.
  Status Save();
  StatusOr<std::size_t> Forget(std::string_view key, std::string_view reply);

  // Whether Redis answers, with why not; and how many seconds the last
  // step taken here is behind the last one appended (as far as the
  // follower knows).
  Status Health() const;
  double BehindSeconds();
  // The id of the last step taken here ("0-0" before any).
  StreamId Taken() const;
  // Ok, or why this replica takes no more steps: it missed some that the
  // stream no longer holds. Requests that wait for a step then fail.
  Status Lost() const;

  // A connection to Redis that the calling thread shares with some others.
  RedisCommands& Redis();
  const ReplicationSettings& settings() const { return settings_; }

 private:
  struct StepResult {
    Status status;
    std::size_t forgotten = 0;
  };

  StatusOr<StreamId> Append(const std::vector<std::string_view>& fields);
  // Waits until the step `id` is taken here; what it came to.
  StatusOr<StepResult> WaitTaken(const StreamId& id);
  void FollowLoop();
  // Whether the stream lost steps after `from` before this replica read
  // them: a group save trimmed it to a later save, and what it gave, from
  // `first`, begins there. (A replica just one step short of that save is
  // taken for one that missed some: it was more than a save behind anyway.)
  StatusOr<bool> Missed(RedisCommands& redis, const StreamId& from, const StreamId& first);
  // Takes one entry of the stream.
  void TakeStep(const StreamId& id, const std::vector<std::string>& fields);
  void KeepSnapshot(const StreamId& id);

  Mind& mind_;
  const ReplicationSettings settings_;
  const std::string stream_key_;
  const std::string snapshot_key_;
  // Connections that request threads share, each carrying its threads'
  // commands in groups; several, so that a group need not wait for the
  // exchange of another before it goes.
  std::vector<std::unique_ptr<GroupedRedisConnection>> lanes_;

  mutable std::mutex mutex_;
  std::condition_variable taken_changed_;
  StreamId taken_;
  std::map<StreamId, StepResult> results_;
  Status health_;
  Status lost_;
  std::atomic<bool> stopping_{false};
  // Wakes the follower from its wait between attempts to reach Redis.
  std::condition_variable stopped_;
  std::thread follower_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_REPLICATION_H_
