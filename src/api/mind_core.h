#ifndef CHATMIND_API_MIND_CORE_H_
#define CHATMIND_API_MIND_CORE_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "api/writer_first_mutex.h"
#include "chatmind/mind.hpp"
#include "mind/journal.h"
#include "mind/knowledge.h"
#include "mind/teaching_ledger.h"
#include "reply/compose_reply.h"

namespace chatmind {

// The shared part of a Mind: its knowledge, and the locks that let many
// conversations reply while loads and saves run.
//
// Locks, always taken in this order:
// - `maintenance_` is held by Load and Save for their whole run, file work
//   included, so that one runs at a time. Only they change the knowledge's
//   lists, so while it is held the lists stand still, and a save may read
//   them without `knowledge_mutex_`.
// - `knowledge_mutex_` guards `knowledge_` (the pointer and what it points
//   to). Replies hold it shared for their whole run; learning inside a
//   reply goes through the knowledge's own locks for learned pairs. It is
//   held exclusively only to change the knowledge: while a load appends
//   and indexes what it read, while a save hands over the last pairs
//   learned and swaps in what it goes on with, and to rebuild indexes that
//   running out of memory dropped. Load and Save never hold it while they
//   read or write a file, so that no reply waits for a disk; SaveAndUnload
//   does, since the C interface has only the one conversation. A waiting
//   writer goes before readers that come after it, so that replies cannot
//   keep a load or a save out.
// - The ledger (mind/teaching_ledger.h) and the journal (mind/journal.h)
//   have locks of their own, taken under a shard's lock of the learned
//   pairs while a reply learns, and the journal's after `knowledge_mutex_`
//   is let go while the reply waits for its record to be written or synced,
//   so that no reply waits for a disk while a save waits for the knowledge.
// docs/architecture.md lists every lock in its order.
class Mind::Core {
 public:
  explicit Core(MindOptions options);

  const MindOptions& options() const { return options_; }

  Status Load(std::string_view path);
  Status Open(std::string_view path, const JournalOptions& journal);
  Status Save(std::string_view path);
  Status JournalStatus() const;

  // Mind::SaveAndUnload: the lists are reordered for the save and, once
  // the file is written, unloaded; when writing fails they stay, reordered.
  // Replies wait for it.
  Status SaveAndUnload(std::string_view path);

  // One reply of the conversation whose history is `history` and whose
  // label is `label`, by the mind's rules, as ComposeReply gives it. With
  // Learning::kShared, the pair it hands out goes to `shared`.
  std::string Reply(ReplyHistory& history, std::string_view text, std::string_view label,
                    ReplyExplanation* explanation, ReplyOutcome& outcome, TaughtPair& shared);

  // Mind::Learn.
  bool Learn(const TaughtPair& pair);

  // Mind::ListTaught, Approve, Reject and Forget.
  TaughtPage ListTaught(std::uint64_t after, std::size_t limit) const;
  TaughtPage ListTaughtNewest(std::uint64_t before, std::size_t limit) const;
  StatusOr<TaughtPair> Approve(std::uint64_t id);
  Status Reject(std::uint64_t id);
  StatusOr<std::size_t> Forget(std::string_view key, std::string_view reply);

 private:
  class ReplyTeacher;

  // Whether a save to `path` writes the file the journal belongs to.
  bool IsJournaled(const std::string& path) const;
  // Goes on with `fresh`, into which the pairs learned from number
  // `carried` on are carried first: in rounds while replies go on, the last
  // few while they wait. Needs `maintenance_`.
  void CarryAndSwap(std::unique_ptr<Knowledge>& fresh, std::size_t carried);
  // Takes in the steps of a journal read back. Needs both locks.
  void Replay(const JournalContent& content);
  // Makes the journal's record with `ticket` durable now, if there is a
  // journal: a reviewer's step is rare and waited on.
  Status CommitNow(std::uint64_t ticket);
  // The journal's failures since the last save, as the status of the save
  // of `saved`; ok without a journal.
  Status TakeJournalFailures(const std::string& saved);

  const MindOptions options_;
  const ReplyRules rules_;
  std::mutex maintenance_;
  // Set once, by Open, under both locks; it lives as long as the mind, so a
  // reply may keep a pointer to it after it lets go of the knowledge.
  std::unique_ptr<Journal> journal_;
  // The pair log of every knowledge the mind goes on with.
  TeachingLedger ledger_;
  // The mind file the journal belongs to; guarded by `maintenance_`.
  std::string journaled_path_;
  mutable WriterFirstMutex knowledge_mutex_;
  std::unique_ptr<Knowledge> knowledge_;
};

}  // namespace chatmind

#endif  // CHATMIND_API_MIND_CORE_H_
