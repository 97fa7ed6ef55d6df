#ifndef CHATMIND_MIND_TEACHING_LEDGER_H_
#define CHATMIND_MIND_TEACHING_LEDGER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "chatmind/status_or.hpp"
#include "chatmind/taught_pair.hpp"
#include "format/journal_records.h"
#include "mind/journal.h"
#include "mind/learned_pairs.h"
#include "text/text_list.h"

namespace chatmind {

// What conversations taught a mind since its last save: the pairs it
// learned, and those it holds for review, each with an id, the time and
// the conversation that taught it. It is the pair log of the learned pairs
// and passes every step on to the journal, if there is one, so that the
// ledger, the learned pairs' numbers and the journal's records follow one
// order. Its texts are kept compactly, in text lists.
//
// Lock: `mutex_` guards everything here. It is taken under a shard's lock
// of the learned pairs (Append, Position), and the journal's own locks are
// taken under it.
class TeachingLedger final : public PairLog {
 public:
  // The records of each step go to `journal` from now on (none: nowhere).
  // Call it when nobody else uses the ledger.
  void SetJournal(Journal* journal) { journal_ = journal; }

  // PairLog: a learned pair. A note without an id gets the next id; one
  // with the id of a pending pair learns that pair (an approval), and one
  // with another id (read back from a journal) keeps it.
  std::uint64_t Append(std::string_view key, std::string_view reply, const PairNote& note,
                       std::atomic<std::size_t>& numbers, std::size_t& number) override;

  // PairLog: the count of `numbers`, with the ledger's mark, which
  // StartJournalAfresh and Saved take.
  std::uint64_t Position(const std::atomic<std::size_t>& numbers,
                         std::size_t& count) const override;

  // Holds (key, reply) for review, with the next id, unless a pending pair
  // is the same. Returns the journal's ticket for it (0 without a journal),
  // nothing when it was held already.
  std::optional<std::uint64_t> Hold(std::string_view key, std::string_view reply,
                                    const PairNote& note);

  // The pair `id` as it stands: kNotFound when there is none, and
  // kInvalidArgument when `pending` asks for a pending pair and it is not.
  StatusOr<TaughtPair> Find(std::uint64_t id, bool pending) const;

  // Drops the pending pair `id`; returns the journal's ticket for it.
  std::uint64_t Drop(std::uint64_t id);

  // Forgets every learned pair (key, reply) and records the forgetting, as
  // one step with reading `count` from `numbers` (which Position reads):
  // pairs numbered below it were learned before. Returns the journal's
  // ticket.
  std::uint64_t Forget(std::string_view key, std::string_view reply,
                       const std::atomic<std::size_t>& numbers, std::size_t& count);

  // The pairs with an id above `after`, oldest first, at most `limit`; and
  // those with an id below `before` (0: every one), newest first.
  TaughtPage List(std::uint64_t after, std::size_t limit) const;
  TaughtPage ListNewest(std::uint64_t before, std::size_t limit) const;

  // For a save that wrote every pair learned before `mark` (a Position) to
  // the journal's mind file: starts the journal afresh from there, writing
  // again the pairs still held for review, which the file does not hold.
  Status StartJournalAfresh(std::uint64_t mark);

  // Forgets the pairs learned before `mark`, which a save wrote.
  void Saved(std::uint64_t mark);

  // Takes in a step read back from a journal that is no learned pair (those
  // come through Append as the knowledge learns them again), or a learned
  // pair that the knowledge did not learn because it knew it already;
  // nothing goes to the journal.
  void Replay(const JournalOperation& operation);

 private:
  struct Entry {
    std::uint64_t id;
    std::int64_t time_ms;
    // The step at which it was learned or held.
    std::uint64_t step;
    TaughtPair::State state;
  };

  // The position of the entry `id` in `entries_`, or none. Needs `mutex_`.
  std::optional<std::size_t> PositionOf(std::uint64_t id) const;
  TaughtPair PairAt(std::size_t at) const;
  // Adds an entry, in the order of ids. Needs `mutex_`.
  void Add(const Entry& entry, std::string_view key, std::string_view reply,
           std::string_view conversation);
  // Keeps the entries at the positions that `keep` takes. Needs `mutex_`.
  template <class Keep>
  void KeepOnly(Keep&& keep);
  // The entries with their texts, copied anew (teaching_ledger.cc).
  struct Copy;
  // Takes `copy` for the entries and their texts. Needs `mutex_`.
  void Adopt(Copy&& copy);
  // Records `records` in the journal; its ticket, or 0 without one. Needs
  // `mutex_`.
  std::uint64_t Record(std::string_view records);
  std::uint64_t TakeId(std::uint64_t wanted);
  // The key of a pair in `pending_pairs_`.
  static std::string PairKey(std::string_view key, std::string_view reply);

  mutable std::mutex mutex_;
  Journal* journal_ = nullptr;
  // In the order of their ids, each with its texts at the same position.
  std::vector<Entry> entries_;
  TextList keys_;
  TextList replies_;
  TextList conversations_;
  // The pending pairs, to hold each once without a walk through them all.
  std::unordered_set<std::string> pending_pairs_;
  std::uint64_t last_id_ = 0;
  // Counts the steps; a mark is the count at that moment.
  std::uint64_t steps_ = 0;
  // The latest mark that Position gave, with the journal's position then.
  mutable std::uint64_t mark_ = 0;
  mutable std::uint64_t mark_position_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_TEACHING_LEDGER_H_
