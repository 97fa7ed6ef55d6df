#include "reply/reply_history.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "base/prefetch.h"
#include "text/byte_hash.h"

namespace chatmind {
namespace {

// A slot's low half holds its reply's number plus one, its high half the
// high half of the reply's hash, the tag, which also says where the slot
// belongs: a larger table is filled from the slots alone, without reading
// a reply.
constexpr std::uint64_t kNumberBits = 0xFFFFFFFFu;
constexpr std::size_t kMostReplies = kNumberBits - 1;
// The replies' ends are kept in 32 bits.
constexpr std::size_t kMostTextBytes = 0xFFFFFFFFu;
constexpr std::size_t kFewestSlots = 8;

// The slot of reply `number` with the tag of `tagged`, a hash or a slot.
std::uint64_t SlotFor(std::uint64_t tagged, std::size_t number) {
  return (tagged & ~kNumberBits) | (number + 1);
}

std::size_t NumberIn(std::uint64_t slot) {
  return static_cast<std::size_t>(slot & kNumberBits) - 1;
}

std::size_t HomeOf(std::uint64_t hash_or_slot, std::size_t mask) {
  return static_cast<std::size_t>(hash_or_slot >> 32) & mask;
}

// Puts `slot` in the first free place of `slots` from its home on.
void Place(std::uint64_t slot, std::vector<std::uint64_t>& slots) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = HomeOf(slot, mask);
  while (slots[at] != 0) at = (at + 1) & mask;
  slots[at] = slot;
}

// Of each of a history's arrays, the bytes a reply asks the cache for
// ahead of its first look: a long history is not worth pushing much else
// out.
constexpr std::size_t kMostPrefetched = 4096;

}  // namespace

ReplyHistory& ReplyHistory::operator=(const ReplyHistory& other) {
  ReplyHistory copy(other);
  *this = std::move(copy);
  return *this;
}

bool ReplyHistory::Contains(std::string_view reply) const {
  return !slots_.empty() && slots_[SlotOf(reply, HashBytes(reply))] != 0;
}

void ReplyHistory::Add(std::string_view reply) {
  const std::uint64_t hash = HashBytes(reply);
  if (!slots_.empty()) {
    if (const std::uint64_t slot = slots_[SlotOf(reply, hash)]; slot != 0) {
      // Given again: it moves to the end, and those after it move up, so
      // the replies before are no longer the ones they were.
      const std::size_t moved = NumberIn(slot);
      const std::size_t begin = moved == 0 ? 0 : ends_[moved - 1];
      const std::size_t length = ends_[moved] - begin;
      const auto first = texts_.begin() + static_cast<std::ptrdiff_t>(begin);
      std::rotate(first, first + static_cast<std::ptrdiff_t>(length), texts_.end());
      for (std::size_t number = moved; number + 1 < ends_.size(); ++number) {
        ends_[number] = ends_[number + 1] - static_cast<std::uint32_t>(length);
      }
      for (std::uint64_t& renumbered : slots_) {
        if (renumbered == 0) continue;
        const std::size_t number = NumberIn(renumbered);
        if (number == moved) {
          renumbered = SlotFor(renumbered, ends_.size() - 1);
        } else if (number > moved) {
          renumbered = SlotFor(renumbered, number - 1);
        }
      }
      lineage_ = NewLineage();
      return;
    }
  }
  if (ends_.size() == kMostReplies || reply.size() > kMostTextBytes - texts_.size()) {
    throw std::bad_alloc();
  }
  // Everything that can throw comes first, so that a failure changes
  // nothing that can be seen: a grown table holds what the old one held.
  if (ends_.size() == ends_.capacity()) ends_.reserve(std::max<std::size_t>(4, 2 * ends_.size()));
  if (2 * (ends_.size() + 1) > slots_.size()) {
    std::vector<std::uint64_t> grown(std::max(kFewestSlots, 2 * slots_.size()));
    for (const std::uint64_t slot : slots_) {
      if (slot != 0) Place(slot, grown);
    }
    slots_.swap(grown);
  }
  texts_.append(reply);
  slots_[SlotOf(reply, hash)] = SlotFor(hash, ends_.size());
  ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
}

void ReplyHistory::Prefetch() const {
  PrefetchBytes(slots_.data(), slots_.size() * sizeof(std::uint64_t), kMostPrefetched);
  PrefetchBytes(ends_.data(), ends_.size() * sizeof(std::uint32_t), kMostPrefetched);
  PrefetchBytes(texts_.data(), texts_.size(), kMostPrefetched);
}

std::uint64_t ReplyHistory::NewLineage() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void ReplyHistory::Clear() {
  lineage_ = NewLineage();
  texts_.clear();
  ends_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  given_heads_ = {};
}

std::vector<std::string_view> ReplyHistory::Replies() const {
  std::vector<std::string_view> replies;
  replies.reserve(ends_.size());
  for (std::size_t number = 0; number < ends_.size(); ++number) replies.push_back(Text(number));
  return replies;
}

std::size_t ReplyHistory::GivenHead(StockList list, std::uint64_t version) const {
  const Head& head = given_heads_[static_cast<std::size_t>(list)];
  return head.version == version ? head.count : 0;
}

void ReplyHistory::RememberGivenHead(StockList list, std::uint64_t version, std::size_t count) {
  given_heads_[static_cast<std::size_t>(list)] = Head{version, count};
}

std::size_t ReplyHistory::SlotOf(std::string_view reply, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = HomeOf(hash, mask);; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return at;
    if ((slot & ~kNumberBits) == (hash & ~kNumberBits) && Text(NumberIn(slot)) == reply) {
      return at;
    }
  }
}

}  // namespace chatmind
