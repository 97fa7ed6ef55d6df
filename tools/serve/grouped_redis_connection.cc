#include "grouped_redis_connection.h"

#include <new>
#include <optional>
#include <utility>

namespace chatmind::serve {

struct GroupedRedisConnection::Caller {
  const std::vector<std::vector<std::string_view>>* commands;
  std::optional<StatusOr<std::vector<RedisValue>>> answers;
  std::condition_variable turn;
};

GroupedRedisConnection::GroupedRedisConnection(RedisAddress address,
                                               std::chrono::milliseconds timeout)
    : connection_(std::move(address), timeout) {}

StatusOr<std::vector<RedisValue>> GroupedRedisConnection::Pipeline(
    const std::vector<std::vector<std::string_view>>& commands) {
  Caller self{&commands, std::nullopt, {}};
  std::unique_lock lock(mutex_);
  queue_.push_back(&self);
  self.turn.wait(lock, [&] { return self.answers || queue_.front() == &self; });
  if (self.answers) return std::move(*self.answers);

  // This caller leads: it carries everyone queued so far.
  const std::vector<Caller*> group(queue_.begin(), queue_.end());
  lock.unlock();
  StatusOr<std::vector<RedisValue>> answers = Status::NoMemory("no memory for Redis's answers");
  // The group must be handed its answers whatever happens, or every later
  // caller would wait behind it for ever.
  try {
    answers = Exchange(group);
  } catch (const std::bad_alloc&) {
  }
  lock.lock();
  // Each waiter reads its answers once it sees them, and may then be gone:
  // all is handed over under the lock, before it can look.
  std::size_t next = 0;
  for (Caller* caller : group) {
    queue_.pop_front();
    const std::size_t count = caller->commands->size();
    if (!answers.ok()) {
      caller->answers = answers.status();
    } else {
      const auto first = answers.value().begin() + static_cast<std::ptrdiff_t>(next);
      caller->answers = std::vector<RedisValue>(
          std::make_move_iterator(first),
          std::make_move_iterator(first + static_cast<std::ptrdiff_t>(count)));
    }
    next += count;
    if (caller != &self) caller->turn.notify_one();
  }
  if (!queue_.empty()) queue_.front()->turn.notify_one();
  return std::move(*self.answers);
}

StatusOr<std::vector<RedisValue>> GroupedRedisConnection::Exchange(
    const std::vector<Caller*>& group) {
  std::vector<std::vector<std::string_view>> commands;
  for (const Caller* caller : group) {
    commands.insert(commands.end(), caller->commands->begin(), caller->commands->end());
  }
  return connection_.Pipeline(commands);
}

}  // namespace chatmind::serve
