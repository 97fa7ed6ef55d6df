/*
 * Keeps, under one mutex, the taught pairs sorted by id in `entries_`, with each pair's key, reply
 * and conversation in parallel text lists at the same index, plus a set of the pending pairs' keys
 * for duplicate checks. Append, Hold, Drop, Forget and Replay each advance `steps_`, so a mark
 * from Position orders every change; all but Replay also pass a record to the journal when one is
 * set. Each entry keeps the step at which it was learned or held. Saved uses that step to forget
 * learned entries before a mark, and StartJournalAfresh uses it to restate the pending entries
 * before a mark. Every removal goes through KeepOnly, which rebuilds the lists and the pending set
 * together.
 */
#include "mind/teaching_ledger.h"

#include <algorithm>
#include <utility>

namespace chatmind {
namespace {

// Reads a millisecond count since the system clock's epoch back as a time point.
std::chrono::system_clock::time_point TimeOf(std::int64_t time_ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(time_ms));
}

}  // namespace

std::uint64_t TeachingLedger::Append(std::string_view key, std::string_view reply,
                                     const PairNote& note, std::atomic<std::size_t>& numbers,
                                     std::size_t& number) {
  const std::lock_guard lock(mutex_);
  // A nonzero id found among the entries takes the approval path. Otherwise TakeId either issues
  // the next id (for id 0) or keeps the given one and raises `last_id_` to it.
  const std::optional<std::size_t> pending = note.id != 0 ? PositionOf(note.id) : std::nullopt;
  const std::uint64_t id = pending ? note.id : TakeId(note.id);
  std::uint64_t ticket = 0;
  if (pending) {
    // An approval: the pair keeps its id, note and place.
    Entry& entry = entries_[*pending];
    // The record carries the stored time and conversation, not the note's, so the approval repeats
    // what was held.
    const PairNote held{id, entry.time_ms, conversations_[*pending]};
    ticket = Record(LearnedRecord(held, key, reply));
    entry.state = TaughtPair::State::kLearned;
    entry.step = steps_;
    // The approved pair leaves the pending set, so the same key and reply can be held again later.
    pending_pairs_.erase(PairKey(keys_[*pending], replies_[*pending]));
  } else {
    // Formatted first: once the entry is added, only the journal may fail.
    const std::string record =
        journal_ ? LearnedRecord({id, note.time_ms, note.conversation}, key, reply) : "";
    Add({id, note.time_ms, steps_, TaughtPair::State::kLearned}, key, reply, note.conversation);
    ticket = Record(record);
  }
  ++steps_;
  // The number is taken under `mutex_`, so pair numbers follow the same order as steps and journal
  // records.
  number = numbers.fetch_add(1, std::memory_order_relaxed);
  return ticket;
}

std::uint64_t TeachingLedger::Position(const std::atomic<std::size_t>& numbers,
                                       std::size_t& count) const {
  const std::lock_guard lock(mutex_);
  // The count, the mark and the journal position are read in one locked section, so all three
  // describe the same moment; StartJournalAfresh later reads `mark_position_`.
  count = numbers.load(std::memory_order_relaxed);
  mark_ = steps_;
  mark_position_ = journal_ ? journal_->Position() : 0;
  return mark_;
}

std::optional<std::uint64_t> TeachingLedger::Hold(std::string_view key, std::string_view reply,
                                                  const PairNote& note) {
  const std::lock_guard lock(mutex_);
  // PairKey compares the exact key and reply. A duplicate records nothing and does not advance
  // `steps_`.
  if (pending_pairs_.contains(PairKey(key, reply))) return std::nullopt;
  const std::uint64_t id = TakeId(note.id);
  const std::uint64_t ticket =
      Record(PendingRecord({id, note.time_ms, note.conversation}, key, reply));
  Add({id, note.time_ms, steps_, TaughtPair::State::kPending}, key, reply, note.conversation);
  ++steps_;
  return ticket;
}

StatusOr<TaughtPair> TeachingLedger::Find(std::uint64_t id, bool pending) const {
  const std::lock_guard lock(mutex_);
  const std::optional<std::size_t> at = PositionOf(id);
  if (!at) return Status::NotFound("no pair has the id " + std::to_string(id));
  // With `pending` false, a pair is returned in either state.
  if (pending && entries_[*at].state != TaughtPair::State::kPending) {
    return Status::InvalidArgument("the pair " + std::to_string(id) +
                                   " is learned already, not held for review");
  }
  return PairAt(*at);
}

std::uint64_t TeachingLedger::Drop(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t ticket = Record(DroppedRecord(id));
  // KeepOnly removes every entry with this id, whatever its state; the record is written even when
  // no entry has the id.
  KeepOnly([this, id](std::size_t at) { return entries_[at].id != id; });
  ++steps_;
  return ticket;
}

std::uint64_t TeachingLedger::Forget(std::string_view key, std::string_view reply,
                                     const std::atomic<std::size_t>& numbers, std::size_t& count) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t ticket = Record(ForgetRecord(key, reply));
  count = numbers.load(std::memory_order_relaxed);
  // Only learned entries matching both texts exactly go; a pending pair with the same texts stays.
  // `count` is read in the same locked step, so pairs numbered below it came before the
  // forgetting.
  KeepOnly([&](std::size_t at) {
    return entries_[at].state != TaughtPair::State::kLearned || keys_[at] != key ||
           replies_[at] != reply;
  });
  ++steps_;
  return ticket;
}

TaughtPage TeachingLedger::List(std::uint64_t after, std::size_t limit) const {
  const std::lock_guard lock(mutex_);
  // upper_bound finds the first entry with an id above `after`: with ids 3, 5, 9 and `after` 5,
  // the page starts at index 2 (id 9).
  auto at = static_cast<std::size_t>(
      std::upper_bound(entries_.begin(), entries_.end(), after,
                       [](std::uint64_t id, const Entry& entry) { return id < entry.id; }) -
      entries_.begin());
  TaughtPage page;
  for (; at < entries_.size() && page.pairs.size() < limit; ++at) page.pairs.push_back(PairAt(at));
  // `more` tells whether entries remain past this page; `total` counts all entries, not only those
  // after `after`.
  page.more = at < entries_.size();
  page.total = entries_.size();
  return page;
}

TaughtPage TeachingLedger::ListNewest(std::uint64_t before, std::size_t limit) const {
  const std::lock_guard lock(mutex_);
  auto end = entries_.size();
  if (before != 0) {
    // lower_bound gives the index of the first id not below `before`, so the walk starts just
    // under it: with ids 3, 5, 9 and `before` 9, `end` is 2 and the page holds 5, then 3.
    end = static_cast<std::size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), before,
                         [](const Entry& entry, std::uint64_t id) { return entry.id < id; }) -
        entries_.begin());
  }
  TaughtPage page;
  for (; end > 0 && page.pairs.size() < limit; --end) page.pairs.push_back(PairAt(end - 1));
  page.more = end > 0;
  page.total = entries_.size();
  return page;
}

Status TeachingLedger::StartJournalAfresh(std::uint64_t mark) {
  std::string restated;
  std::uint64_t position = 0;
  {
    const std::lock_guard lock(mutex_);
    // `mark_position_` is the journal position that the latest Position recorded along with its
    // mark.
    position = mark_position_;
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      const Entry& entry = entries_[at];
      // Learned entries are skipped, as are pending ones held at or after `mark`.
      if (entry.state != TaughtPair::State::kPending || entry.step >= mark) continue;
      restated +=
          PendingRecord({entry.id, entry.time_ms, conversations_[at]}, keys_[at], replies_[at]);
    }
  }
  // Pending pairs change only by the steps a save excludes (reviews, which
  // wait for it), so what was restated stays true while the journal starts
  // afresh.
  return journal_->StartAfresh(position, restated);
}

void TeachingLedger::Saved(std::uint64_t mark) {
  const std::lock_guard lock(mutex_);
  // Pending entries and anything from `mark` on stay; only learned entries before `mark` are
  // forgotten.
  KeepOnly([this, mark](std::size_t at) {
    return entries_[at].state == TaughtPair::State::kPending || entries_[at].step >= mark;
  });
}

void TeachingLedger::Replay(const JournalOperation& operation) {
  const std::lock_guard lock(mutex_);
  const PairNote& note = operation.note;
  switch (operation.kind) {
    case JournalOperation::Kind::kPending:
      // TakeId keeps the journal's id and raises `last_id_` to it, so ids issued later come after
      // it.
      Add({TakeId(note.id), note.time_ms, steps_, TaughtPair::State::kPending}, operation.pair.key,
          operation.pair.reply, note.conversation);
      break;
    case JournalOperation::Kind::kLearned:
    case JournalOperation::Kind::kDropped:
      // A learned pair the knowledge knew already settles the pending pair
      // of its id, as a drop does.
      if (note.id != 0) {
        KeepOnly([this, &note](std::size_t at) {
          return entries_[at].id != note.id || entries_[at].state != TaughtPair::State::kPending;
        });
      }
      break;
    case JournalOperation::Kind::kForget: {
      const PhrasePair& pair = operation.pair;
      // As in Forget, only learned entries with both texts equal are removed.
      KeepOnly([this, &pair](std::size_t at) {
        return entries_[at].state != TaughtPair::State::kLearned || keys_[at] != pair.key ||
               replies_[at] != pair.reply;
      });
      break;
    }
  }
  // Replayed steps advance `steps_` like live ones, so marks taken later stay ordered after them.
  ++steps_;
}

std::optional<std::size_t> TeachingLedger::PositionOf(std::uint64_t id) const {
  // The binary search relies on `entries_` being sorted by id, which Add keeps.
  const auto found =
      std::lower_bound(entries_.begin(), entries_.end(), id,
                       [](const Entry& entry, std::uint64_t wanted) { return entry.id < wanted; });
  if (found == entries_.end() || found->id != id) return std::nullopt;
  return static_cast<std::size_t>(found - entries_.begin());
}

TaughtPair TeachingLedger::PairAt(std::size_t at) const {
  const Entry& entry = entries_[at];
  return {entry.id,    std::string(keys_[at]),          std::string(replies_[at]),
          entry.state, std::string(conversations_[at]), TimeOf(entry.time_ms)};
}

// Gathers the kept entries and their texts in new lists, which Adopt then swaps in whole.
struct TeachingLedger::Copy {
  std::vector<Entry> entries;
  TextList keys;
  TextList replies;
  TextList conversations;

  void Append(const Entry& entry, std::string_view key, std::string_view reply,
              std::string_view conversation) {
    entries.push_back(entry);
    keys.push_back(key);
    replies.push_back(reply);
    conversations.push_back(conversation);
  }
  void AppendFrom(const TeachingLedger& ledger, std::size_t at) {
    Append(ledger.entries_[at], ledger.keys_[at], ledger.replies_[at], ledger.conversations_[at]);
  }
};

// All four lists are replaced together, so each index still matches across them.
void TeachingLedger::Adopt(Copy&& copy) {
  entries_ = std::move(copy.entries);
  keys_ = std::move(copy.keys);
  replies_ = std::move(copy.replies);
  conversations_ = std::move(copy.conversations);
}

void TeachingLedger::Add(const Entry& entry, std::string_view key, std::string_view reply,
                         std::string_view conversation) {
  // Ids grow with every step, but for those read back from a journal out
  // of order: those go in their place. Room first, so that running out of
  // memory leaves the lists in step.
  if (entry.state == TaughtPair::State::kPending) pending_pairs_.insert(PairKey(key, reply));
  // The usual case is a new id above the last, which is appended. Every list reserves room before
  // any push_back. Capacity grows as 2 * size + 4: 0, then 4, 12, 28.
  if (entries_.empty() || entries_.back().id < entry.id) {
    if (entries_.size() == entries_.capacity()) entries_.reserve(2 * entries_.size() + 4);
    keys_.Reserve(1, key.size());
    replies_.Reserve(1, reply.size());
    conversations_.Reserve(1, conversation.size());
    entries_.push_back(entry);
    keys_.push_back(key);
    replies_.push_back(reply);
    conversations_.push_back(conversation);
    return;
  }
  // An id below the last rebuilds the lists with the entry placed before the first larger id. Ids
  // 2, 5, 7 with a new 3 give 2, 3, 5, 7; an equal id goes after the existing one.
  Copy copy;
  bool added = false;
  for (std::size_t at = 0; at <= entries_.size(); ++at) {
    if (!added && (at == entries_.size() || entries_[at].id > entry.id)) {
      copy.Append(entry, key, reply, conversation);
      added = true;
    }
    if (at == entries_.size()) break;
    copy.AppendFrom(*this, at);
  }
  Adopt(std::move(copy));
}

template <class Keep>
void TeachingLedger::KeepOnly(Keep&& keep) {
  // Copied anew, so that what is dropped gives its memory back.
  Copy copy;
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    if (keep(at)) copy.AppendFrom(*this, at);
  }
  Adopt(std::move(copy));
  // The pending set is rebuilt from the kept entries, so it names no dropped pair.
  pending_pairs_.clear();
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    if (entries_[at].state == TaughtPair::State::kPending) {
      pending_pairs_.insert(PairKey(keys_[at], replies_[at]));
    }
  }
}

std::string TeachingLedger::PairKey(std::string_view key, std::string_view reply) {
  // The key's length first: a text may hold any byte.
  return std::to_string(key.size()) + ":" + std::string(key) + std::string(reply);
}

std::uint64_t TeachingLedger::Record(std::string_view records) {
  // Without a journal, the ticket callers receive is 0.
  return journal_ ? journal_->Append(records) : 0;
}

std::uint64_t TeachingLedger::TakeId(std::uint64_t wanted) {
  // Id 0 asks for the next id: with `last_id_` 7 it returns 8. A given id raises `last_id_` when
  // larger, so ids issued later are above it.
  if (wanted == 0) return ++last_id_;
  last_id_ = std::max(last_id_, wanted);
  return wanted;
}

}  // namespace chatmind
