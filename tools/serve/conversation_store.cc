/*
 * Keeps one mind's open conversations in 64 mutex-guarded shards picked by id hash; each entry is
 * a shared pointer to a conversation with its own mutex and an atomic last-used tick count. An
 * atomic open count is reserved before each insert and given back on every failed insert, erase or
 * expiry, which keeps it within max_open. Requests find an entry under the shard lock, then use it
 * under the entry's own lock. States writes every entry as text, and Restore parses that text in
 * full before inserting any entry.
 */
#include "conversation_store.h"

#include <charconv>
#include <utility>
#include <vector>

namespace chatmind::serve {
namespace {

// Restore rejects bytes that do not begin with exactly this line, newline included.
constexpr std::string_view kStatesHeader = "chatmind conversations 1\n";

// Reads "ID IDLE-SECONDS SIZE\n" and the SIZE bytes of a state after it.
class StatesReader {
 public:
  explicit StatesReader(std::string_view bytes) : rest_(bytes) {}

  bool done() const { return rest_.empty(); }

  // Example: "ID 30 5\nhello\n", for a valid ID, gives idle_seconds 30 and state "hello", and
  // needs a newline right after those 5 bytes, so a size that disagrees with the bytes fails here.
  bool Next(ConversationId& id, long long& idle_seconds, std::string_view& state) {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    const auto parsed = ConversationId::Parse(line.substr(0, first));
    std::size_t size = 0;
    if (!parsed || !Number(line.substr(first + 1, second - first - 1), idle_seconds) ||
        !Number(line.substr(second + 1), size) || rest_.size() < size + 1 || rest_[size] != '\n') {
      return false;
    }
    id = *parsed;
    state = rest_.substr(0, size);
    rest_.remove_prefix(size + 1);
    return true;
  }

 private:
  // Accepts only whole non-negative decimals: empty text, an out-of-range value, trailing
  // characters or a negative value all fail.
  template <typename Integer>
  static bool Number(std::string_view text, Integer& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
  }

  std::string_view rest_;
};

}  // namespace

ConversationStore::ConversationStore(Mind& mind, ConversationLimits limits)
    : mind_(mind), limits_(limits) {}

ConversationStore::~ConversationStore() = default;

// A failed exchange reloads the count and the cap is checked again, so concurrent callers never
// push the count past max_open.
bool ConversationStore::Reserve() {
  std::size_t open = open_.load(std::memory_order_relaxed);
  do {
    if (open >= limits_.max_open) return false;
  } while (!open_.compare_exchange_weak(open, open + 1, std::memory_order_relaxed));
  return true;
}

std::shared_ptr<ConversationStore::Entry> ConversationStore::NewEntry(Clock::time_point last_used) {
  auto entry = std::make_shared<Entry>(mind_);
  entry->last_used.store(last_used.time_since_epoch().count(), std::memory_order_relaxed);
  return entry;
}

std::optional<ConversationId> ConversationStore::Open(Clock::time_point now) {
  if (!Reserve()) return std::nullopt;
  std::shared_ptr<Entry> entry;
  // Without giving back the reservation when allocation fails, the cap would shrink for good.
  try {
    entry = NewEntry(now);
  } catch (...) {
    open_.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
  // 128 random bits do not collide in practice; drawing again costs nothing.
  for (;;) {
    const ConversationId id = ConversationId::Random();
    // Named before any other request can see it, in the pairs it teaches.
    entry->conversation.SetLabel(id.Text());
    Shard& shard = ShardOf(id);
    std::lock_guard lock(shard.mutex);
    // When Insert refuses the id, the loop draws a fresh one and relabels the same entry.
    if (shard.entries.Insert(id, entry)) return id;
  }
}

std::shared_ptr<ConversationStore::Entry> ConversationStore::Find(const ConversationId& id) {
  Shard& shard = ShardOf(id);
  std::lock_guard lock(shard.mutex);
  // The returned pointer keeps the entry alive for its request even if Close or Expire erases it
  // meanwhile.
  const std::shared_ptr<Entry>* found = shard.entries.Find(id);
  return found == nullptr ? nullptr : *found;
}

bool ConversationStore::Close(const ConversationId& id) {
  std::shared_ptr<Entry> closed;  // destroyed after the shard's lock is let go
  {
    Shard& shard = ShardOf(id);
    std::lock_guard lock(shard.mutex);
    closed = shard.entries.Erase(id);
    if (!closed) return false;
  }
  open_.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

std::size_t ConversationStore::Expire(Clock::time_point now) {
  // With idle 3600 s and now at 10000 s, the cut-off is 6400 s: an entry last used at 6000 s
  // expires, and one last used at 7000 s stays.
  const Clock::rep oldest = (now - limits_.idle).time_since_epoch().count();
  std::size_t expired = 0;
  for (Shard& shard : shards_) {
    // Declared outside the locked block so that erased entries are destroyed after the shard lock
    // is released.
    std::vector<std::shared_ptr<Entry>> closed;
    {
      std::lock_guard lock(shard.mutex);
      std::vector<ConversationId> idle;
      shard.entries.ForEach([&](const ConversationId& id, const std::shared_ptr<Entry>& entry) {
        // try_to_lock skips a conversation in use instead of waiting on it with the shard lock
        // held; a later call looks at it again.
        std::unique_lock in_use(entry->mutex, std::try_to_lock);
        if (in_use && entry->last_used.load(std::memory_order_relaxed) < oldest) idle.push_back(id);
      });
      // Not in use now, and no request can find it while the shard is held.
      for (const ConversationId& id : idle) closed.push_back(shard.entries.Erase(id));
    }
    open_.fetch_sub(closed.size(), std::memory_order_relaxed);
    expired += closed.size();
  }
  return expired;
}

std::string ConversationStore::States(Clock::time_point now) const {
  std::string states(kStatesHeader);
  for (const Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    shard.entries.ForEach([&](const ConversationId& id, const std::shared_ptr<Entry>& entry) {
      std::lock_guard in_use(entry->mutex);
      const Clock::time_point last_used{Clock::duration(entry->last_used.load())};
      const auto idle = std::chrono::duration_cast<std::chrono::seconds>(now - last_used);
      const std::string state = entry->conversation.State();
      // An entry marked used after `now` would give a negative idle time, which is written as 0
      // because Restore's parser rejects negatives.
      states += id.Text() + " " + std::to_string(std::max<long long>(idle.count(), 0)) + " " +
                std::to_string(state.size()) + "\n";
      states += state;
      states += '\n';
    });
  }
  return states;
}

Status ConversationStore::Restore(std::string_view states, Clock::time_point now) {
  if (!states.starts_with(kStatesHeader)) {
    return Status::Corruption("it does not start with \"" +
                              std::string(kStatesHeader.substr(0, kStatesHeader.size() - 1)) +
                              "\"");
  }
  // Entries are built detached first, so a corrupt record returns before any conversation is
  // opened.
  StatesReader reader(states.substr(kStatesHeader.size()));
  std::vector<std::pair<ConversationId, std::shared_ptr<Entry>>> restored;
  while (!reader.done()) {
    ConversationId id;
    long long idle_seconds = 0;
    std::string_view state;
    if (!reader.Next(id, idle_seconds, state)) {
      return Status::Corruption("conversation " + std::to_string(restored.size() + 1) +
                                " is cut short or damaged");
    }
    // Back-dating last_used by the saved idle seconds lets Expire see each conversation as idle as
    // it was when saved.
    auto entry = NewEntry(now - std::chrono::seconds(idle_seconds));
    entry->conversation.SetLabel(id.Text());
    if (const Status status = entry->conversation.RestoreState(state); !status) {
      return status.Prefixed("conversation " + id.Text() + ": ");
    }
    restored.emplace_back(id, std::move(entry));
  }
  for (auto& [id, entry] : restored) {
    // Records past the cap are dropped from the first refused reservation on, and the status still
    // reports success.
    if (!Reserve()) break;
    Shard& shard = ShardOf(id);
    std::lock_guard lock(shard.mutex);
    // When Insert refuses the entry, the reservation taken for it is given back.
    if (!shard.entries.Insert(id, std::move(entry))) {
      open_.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  return Status();
}

}  // namespace chatmind::serve
