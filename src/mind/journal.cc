/*
 * Carries records from memory to disk. Append only adds bytes to pending_ under mutex_. Flush,
 * under io_mutex_, moves them into unwritten_, writes them at file_end_ and may sync, then
 * advances the written_ and synced_ tickets to the count it saw. Replies call it through Commit
 * and CommitNow, and the syncer thread calls it on a timer in kGrouped mode. StartAfresh copies
 * the live tail into a replacement file in two passes, so that writers wait only for the second.
 */
#include "mind/journal.h"

#include <algorithm>
#include <new>
#include <utility>

#include "io/mind_file.h"

namespace chatmind {
namespace {

// Records are copied from one file to another in pieces of this size.
constexpr std::size_t kCopyPiece = 1 << 20;

// Busy and unsupported errors get a plain explanation in place of the system message; any other
// error keeps its own.
Status OpenError(const std::string& path, std::error_code error) {
  std::string why = error.message();
  if (error == std::errc::device_or_resource_busy) {
    why = "another open mind is using it";
  } else if (error == std::errc::not_supported) {
    why = "journals are not supported on this system";
  }
  return Status::FromSystemError("cannot open the journal " + Quoted(path) + ": " + why, error);
}

}  // namespace

// file_end_ and appended_bytes_ both start at the size of the whole records, since Open has cut
// any torn tail. The interval is at least 1 ms, so a zero or negative setting cannot make the
// syncer's wait return at once.
Journal::Journal(std::string path, const JournalOptions& options, std::unique_ptr<JournalFile> file,
                 std::uint64_t size)
    : path_(std::move(path)),
      sync_(options.sync),
      interval_(std::max(options.interval, std::chrono::milliseconds(1))),
      file_(std::move(file)),
      file_end_(size),
      appended_bytes_(size) {
  // The syncer starts in the body, after every member it reads has been built.
  if (sync_ == JournalSync::kGrouped) syncer_ = std::thread([this] { SyncInGroups(); });
}

// stopping_ is set under mutex_ so the syncer cannot miss it between its check and its wait. After
// the join, a last synced Flush writes whatever was appended.
Journal::~Journal() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (syncer_.joinable()) syncer_.join();
  const std::lock_guard io(io_mutex_);
  Flush(Durability::kSynced);
}

Status Journal::Open(const std::string& path, const JournalOptions& options,
                     std::unique_ptr<Journal>& journal, std::string& bytes,
                     JournalContent& content) {
  std::unique_ptr<JournalFile> file;
  if (const std::error_code error = JournalFile::Open(path, file)) return OpenError(path, error);
  std::uint64_t size = 0;
  std::error_code error = file->Size(size);
  if (!error) error = file->ReadAt(0, static_cast<std::size_t>(size), bytes);
  if (error) {
    return Status::FromSystemError(
        "cannot read the journal " + Quoted(path) + ": " + error.message(), error);
  }
  content = ReadJournal(bytes);
  if (content.damaged_line != 0) {
    return Status::Corruption("the journal " + Quoted(path) + " is damaged at line " +
                                  std::to_string(content.damaged_line) +
                                  ", and whole records follow; repair it, or move it aside to "
                                  "open the mind without the pairs it holds",
                              std::make_error_code(std::errc::illegal_byte_sequence));
  }
  // What follows the last whole record is one that a crash cut short; the
  // records appended from now on must not be read as its continuation.
  if (content.whole_size < bytes.size()) {
    if (const std::error_code cut = file->Truncate(content.whole_size)) {
      return Status::FromSystemError("cannot cut off the torn last record of the journal " +
                                         Quoted(path) + ": " + cut.message(),
                                     cut);
    }
  }
  // new is used because the constructor is private, which make_unique could not reach.
  journal.reset(new Journal(path, options, std::move(file), content.whole_size));
  return {};
}

std::uint64_t Journal::Append(std::string_view records) {
  const std::lock_guard lock(mutex_);
  // Tickets count calls, not bytes: the third Append returns 3 whatever its size, while
  // appended_bytes_ grows by the byte count.
  pending_ += records;
  appended_bytes_ += records.size();
  return ++appended_;
}

std::uint64_t Journal::Position() const {
  const std::lock_guard lock(mutex_);
  return appended_bytes_;
}

void Journal::Commit(std::uint64_t ticket) {
  // In kGrouped mode writing is left to the syncer thread's next turn.
  if (sync_ == JournalSync::kGrouped) return;
  const std::lock_guard io(io_mutex_);
  {
    // A flush by another reply may have taken this record along.
    const std::lock_guard lock(mutex_);
    // kSystem needs the ticket only written, and kEveryPair needs it synced. The check runs under
    // io_mutex_, so no other flush is under way between it and the Flush below.
    if ((sync_ == JournalSync::kSystem ? written_ : synced_) >= ticket) return;
  }
  Flush(sync_ == JournalSync::kEveryPair ? Durability::kSynced : Durability::kWritten);
}

Status Journal::CommitNow(std::uint64_t ticket) {
  const std::lock_guard io(io_mutex_);
  {
    const std::lock_guard lock(mutex_);
    // A ticket already synced returns ok even when error_ holds a later failure.
    if (synced_ >= ticket) return {};
  }
  Flush(Durability::kSynced);
  const std::lock_guard lock(mutex_);
  // When Flush failed, synced_ stays below the ticket and the stored failure is returned.
  return synced_ >= ticket ? Status() : error_;
}

// Takes pending_ and notes appended_ as the target in one locked step, so records appended later
// are neither written nor counted by this call. The swap avoids a copy when no failure left bytes
// behind. Otherwise the append may throw bad_alloc, which leaves pending_ whole for a later try.
void Journal::Flush(Durability durability) {
  std::uint64_t target = 0;
  bool resync = false;
  bool taken = true;
  {
    const std::lock_guard lock(mutex_);
    try {
      if (unwritten_.empty()) {
        unwritten_.swap(pending_);
      } else {
        unwritten_ += pending_;
        pending_.clear();
      }
    } catch (const std::bad_alloc&) {
      taken = false;
    }
    target = appended_;
    resync = resync_;
  }
  // The target is not published here, so written_ stays behind and a later flush retries.
  if (!taken) return Failed("hold records for", std::make_error_code(std::errc::not_enough_memory));
  if (!unwritten_.empty()) {
    std::size_t written = 0;
    // After a short write, file_end_ moves on by the bytes written and only those bytes are
    // dropped, so a retry resumes at the first unwritten byte without duplicating records.
    const std::error_code error = file_->WriteAt(file_end_, unwritten_, written);
    file_end_ += written;
    unwritten_.erase(0, written);
    if (error) return Failed("write to", error);
  }
  {
    const std::lock_guard lock(mutex_);
    written_ = std::max(written_, target);
    // The sync is skipped when only writing was asked for, or when everything up to the target is
    // synced and no new file awaits its first sync. The write succeeded either way, so a stored
    // error is cleared.
    if (durability == Durability::kWritten || (synced_ >= target && !resync)) {
      error_ = Status();
      return;
    }
  }
  // A failed sync leaves synced_ behind, so the records count as unsynced and are tried again.
  if (const std::error_code error = file_->Sync()) return Failed("sync", error);
  const std::lock_guard lock(mutex_);
  synced_ = std::max(synced_, target);
  resync_ = false;
  error_ = Status();
}

// error_ holds the latest failure until a Flush succeeds, while failures_ keeps it until
// TakeFailures. A failure that has since cleared therefore still reaches the next save.
void Journal::Failed(std::string_view doing, std::error_code error) {
  Status failure = Status::FromSystemError(
      "cannot " + std::string(doing) + " the journal " + Quoted(path_) + ": " + error.message(),
      error);
  const std::lock_guard lock(mutex_);
  error_ = failure;
  failures_ = std::move(failure);
}

// On each interval, or at once when stopping, the syncer flushes with a sync, unless everything
// appended is synced, no new file awaits its first sync and the last flush succeeded. mutex_ is
// dropped before io_mutex_ is taken to keep the lock order that Flush relies on.
void Journal::SyncInGroups() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
    if (stopping_) break;
    // A failing journal is retried at every turn, so that it recovers with
    // the disk.
    if (synced_ == appended_ && !resync_ && error_.ok()) continue;
    lock.unlock();
    {
      const std::lock_guard io(io_mutex_);
      Flush(Durability::kSynced);
    }
    lock.lock();
  }
}

std::error_code Journal::CopyRange(std::uint64_t from, std::uint64_t to, JournalFile& target,
                                   std::uint64_t at) {
  std::string piece;
  while (from < to) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, to - from));
    if (const std::error_code error = file_->ReadAt(from, size, piece)) return error;
    if (piece.size() != size) return std::make_error_code(std::errc::io_error);
    std::size_t written = 0;
    if (const std::error_code error = target.WriteAt(at, piece, written)) return error;
    from += size;
    at += size;
  }
  return {};
}

// The new file gets restated first, then the old file's bytes from position on. The first pass
// copies up to bulk_end without io_mutex_. The second pass, under io_mutex_, copies what was
// written meanwhile, moves the new file over the old name and swaps it in.
Status Journal::StartAfresh(std::uint64_t position, std::string_view restated) {
  const auto failed = [this](std::error_code error) {
    return Status::FromSystemError(
        "cannot start the journal " + Quoted(path_) + " afresh: " + error.message(), error);
  };
  std::unique_ptr<JournalFile> fresh;
  if (const std::error_code error = file_->CreateReplacement(fresh)) {
    return failed(error);
  }
  const auto discard = [&fresh, &failed](std::error_code error) {
    fresh->Discard();
    return failed(error);
  };
  // The bulk is copied while replies go on appending to the old file, past
  // the bytes copied, which no longer change.
  std::uint64_t bulk_end = 0;
  {
    const std::lock_guard io(io_mutex_);
    Flush(Durability::kWritten);
    bulk_end = file_end_;
  }
  std::uint64_t copied = 0;
  if (!restated.empty()) {
    std::size_t written = 0;
    if (const std::error_code error = fresh->WriteAt(0, restated, written)) return discard(error);
    copied = restated.size();
  }
  // When a write failure has left bytes before position unwritten, position lies past bulk_end and
  // nothing is copied from the file here.
  if (position < bulk_end) {
    if (const std::error_code error = CopyRange(position, bulk_end, *fresh, copied)) {
      return discard(error);
    }
    copied += bulk_end - position;
  }
  // The bulk is synced outside io_mutex_, so any sync made while writers wait covers only the
  // short tail.
  if (copied > 0) {
    if (const std::error_code error = fresh->Sync()) return discard(error);
  }
  // The rest while replies that write wait: what was appended meanwhile.
  JournalFile* renamed = nullptr;
  {
    const std::lock_guard io(io_mutex_);
    Flush(Durability::kWritten);
    // Starting at the later of position and bulk_end keeps bytes already copied from being copied
    // twice.
    const std::uint64_t start = std::max(position, bulk_end);
    if (start < file_end_) {
      if (const std::error_code error = CopyRange(start, file_end_, *fresh, copied)) {
        return discard(error);
      }
      copied += file_end_ - start;
    }
    if (sync_ == JournalSync::kEveryPair) {
      if (const std::error_code error = fresh->Sync()) return discard(error);
    }
    if (const std::error_code error = fresh->MoveOver(path_)) return discard(error);
    const std::lock_guard lock(mutex_);
    // Records not yet written before `position` are in the mind file now.
    const std::uint64_t skip = position > file_end_ ? position - file_end_ : 0;
    const auto from_unwritten =
        static_cast<std::size_t>(std::min<std::uint64_t>(skip, unwritten_.size()));
    unwritten_.erase(0, from_unwritten);
    pending_.erase(0, static_cast<std::size_t>(skip - from_unwritten));
    // The count now describes the new file: for 500 appended bytes, position 300 and 50 restated
    // bytes it becomes 250.
    appended_bytes_ = appended_bytes_ - position + restated.size();
    file_ = std::move(fresh);
    file_end_ = copied;
    renamed = file_.get();
    // The new file may be unsynced while synced_ already covers every ticket, so resync_ makes the
    // syncer sync it anyway.
    if (sync_ == JournalSync::kGrouped) {
      resync_ = true;
      wake_.notify_all();
    }
  }
  // Only this method replaces the file, and saves call it one at a time.
  renamed->SyncName();
  return {};
}

Status Journal::status() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

// Hands the gathered failure over and resets it, so each failure is reported once.
Status Journal::TakeFailures() {
  const std::lock_guard lock(mutex_);
  return std::exchange(failures_, Status());
}

}  // namespace chatmind
