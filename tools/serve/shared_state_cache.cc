/*
 * Keeps each conversation's last written copy in sixteen mutex-guarded shards picked by the id's
 * hash. Take removes the copy, so a concurrent request for the same id finds none and reads Redis.
 * Keep stores it again after the write succeeds, and DropOlder sweeps out copies kept before a
 * cutoff.
 */
#include "shared_state_cache.h"

#include <vector>

namespace chatmind::serve {

std::optional<SharedStateCache::Copy> SharedStateCache::Take(const ConversationId& id) {
  std::unique_ptr<Entry> entry;
  {
    Shard& shard = ShardOf(id);
    const std::lock_guard lock(shard.mutex);
    entry = shard.map.Erase(id);
  }
  if (!entry) return std::nullopt;
  return std::move(entry->copy);
}

void SharedStateCache::Keep(const ConversationId& id, Copy copy, Clock::time_point now) {
  // The entry is built before the lock is taken, so its allocation does not hold up the shard.
  auto entry = std::make_unique<Entry>(Entry{std::move(copy), now});
  Shard& shard = ShardOf(id);
  const std::lock_guard lock(shard.mutex);
  if (std::unique_ptr<Entry>* kept = shard.map.Find(id)) {
    *kept = std::move(entry);
  } else {
    shard.map.Insert(id, std::move(entry));
  }
}

void SharedStateCache::DropOlder(Clock::time_point cutoff) {
  for (Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    std::vector<ConversationId> old;
    shard.map.ForEach([&](const ConversationId& id, const std::unique_ptr<Entry>& entry) {
      // The time compared is when the copy was last kept, not when the conversation was last read.
      if (entry->kept < cutoff) old.push_back(id);
    });
    for (const ConversationId& id : old) shard.map.Erase(id);
  }
}

}  // namespace chatmind::serve
