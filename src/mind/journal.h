#ifndef CHATMIND_MIND_JOURNAL_H_
#define CHATMIND_MIND_JOURNAL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "chatmind/options.hpp"
#include "chatmind/status.hpp"
#include "format/journal_records.h"
#include "io/journal_file.h"
#include "mind/learned_pairs.h"

namespace chatmind {

// A journal: the file beside a mind file to which every pair the mind
// learns, and every other step of what it was taught (format/
// journal_records.h), is appended as it happens, so that the mind file and
// the journal together always hold every learned pair.
//
// Appending only copies the record into memory, under `mutex_`; writing and
// syncing happen in Commit (for kEveryPair and kSystem, called by the reply
// once it holds no lock of the knowledge) or in a thread of the journal's
// own (kGrouped), under `io_mutex_`, so that a reply never waits for a disk
// while it holds a lock that others need.
//
// Locks, in this order:
// - `io_mutex_` guards the file: `file_`, `file_end_` and `unwritten_`, and
//   is held by whoever writes, syncs or replaces it.
// - `mutex_` guards the records not yet taken for writing (`pending_`), the
//   counters and the errors.
class Journal {
 public:
  ~Journal();

  // Opens and locks the journal at `path` and reads its whole records into
  // `content`, whose pairs view `bytes`. A record cut short at the end is
  // cut off the file. Fails, changing nothing on disk, when the journal is
  // locked by another, cannot be read, or holds a damaged record that whole
  // ones follow.
  static Status Open(const std::string& path, const JournalOptions& options,
                     std::unique_ptr<Journal>& journal, std::string& bytes,
                     JournalContent& content);

  // Copies `records` in, under `mutex_`, and returns their ticket, which
  // grows with every call. The caller keeps the order of its calls (the
  // mind's ledger calls under its own lock).
  std::uint64_t Append(std::string_view records);

  // The bytes appended so far: where the next records go.
  std::uint64_t Position() const;

  // Makes the records with `ticket` as safe as the sync policy promises:
  // written for kSystem, synced for kEveryPair; nothing to do for kGrouped.
  // A failure is kept for status() rather than returned: the records stay
  // in memory and are written once the disk recovers.
  void Commit(std::uint64_t ticket);

  // Writes and syncs the records with `ticket` whatever the policy, for a
  // step a person asked for and waits on (a review, a forgetting); their
  // failure is returned, and kept for status() too.
  Status CommitNow(std::uint64_t ticket);

  // Starts the journal afresh from `position`, an earlier Position: a new
  // file gets `restated` (records written again because they are still
  // true, such as pairs still held for review), then the records from
  // `position` on, and takes the journal's name. Called once a save has put
  // every pair learned before `position` into the mind file. On failure the
  // journal goes on as it was.
  Status StartAfresh(std::uint64_t position, std::string_view restated);

  // An error while writing or syncing fails, ok otherwise.
  Status status() const;

  // The failures since the last call, or ok: what the next save reports.
  Status TakeFailures();

 private:
  Journal(std::string path, const JournalOptions& options, std::unique_ptr<JournalFile> file,
          std::uint64_t size);

  enum class Durability { kWritten, kSynced };

  // Writes every record appended so far, and syncs them when asked to.
  // Needs `io_mutex_`.
  void Flush(Durability durability);
  // Records a failure. Needs `mutex_` not held.
  void Failed(std::string_view doing, std::error_code error);
  void SyncInGroups();
  // Copies bytes [from, to) of the journal's file into `target` at
  // `at`. Needs `io_mutex_` or bytes that no longer change.
  std::error_code CopyRange(std::uint64_t from, std::uint64_t to, JournalFile& target,
                            std::uint64_t at);

  const std::string path_;
  const JournalSync sync_;
  const std::chrono::milliseconds interval_;

  std::mutex io_mutex_;
  std::unique_ptr<JournalFile> file_;
  std::uint64_t file_end_ = 0;
  // Records taken for writing that a failure kept from the file.
  std::string unwritten_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;
  // The bytes appended to the current file, written or not.
  std::uint64_t appended_bytes_ = 0;
  // Tickets: records appended, written, synced.
  std::uint64_t appended_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t synced_ = 0;
  // The new file after a start afresh waits for its first sync.
  bool resync_ = false;
  Status error_;
  Status failures_;
  bool stopping_ = false;

  std::thread syncer_;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_JOURNAL_H_
