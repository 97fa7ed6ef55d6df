#ifndef CHATMIND_IO_JOURNAL_FILE_H_
#define CHATMIND_IO_JOURNAL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace chatmind {

// A journal's file on disk, open for reading and writing and locked against
// other processes for as long as the object lives. Its methods may be called
// from several threads, as long as no two write the same bytes.
class JournalFile {
 public:
  virtual ~JournalFile() = default;

  // Opens the file at `path`, creating it when missing, and locks it.
  // Returns std::errc::device_or_resource_busy when another open journal
  // holds the lock, and std::errc::not_supported where journals are not
  // available.
  static std::error_code Open(const std::string& path, std::unique_ptr<JournalFile>& file);

  // Creates the file that will replace this journal, beside it, empty and
  // guarded by the journal's lock; a replacement left by a crash is
  // overwritten. This journal must live until the replacement's MoveOver
  // has returned.
  virtual std::error_code CreateReplacement(std::unique_ptr<JournalFile>& file) = 0;

  // Reads `size` bytes from `offset` into `bytes`; fewer at the end.
  virtual std::error_code ReadAt(std::uint64_t offset, std::size_t size, std::string& bytes) = 0;

  // Writes `bytes` at `offset`; `written` tells how many reached the file,
  // also when an error stopped the rest.
  virtual std::error_code WriteAt(std::uint64_t offset, std::string_view bytes,
                                  std::size_t& written) = 0;

  // Cuts the file to `size` bytes, and syncs it.
  virtual std::error_code Truncate(std::uint64_t size) = 0;

  // Makes what was written so far durable.
  virtual std::error_code Sync() = 0;

  // The file's size.
  virtual std::error_code Size(std::uint64_t& size) = 0;

  // Renames this replacement over the journal it replaces, at `path`,
  // atomically; the old journal's object is then of no further use. The
  // lock goes along with the name. On failure both go on as they were.
  virtual std::error_code MoveOver(const std::string& path) = 0;

  // Makes the last MoveOver durable.
  virtual void SyncName() = 0;

  // Removes this replacement, after a failure.
  virtual void Discard() = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_IO_JOURNAL_FILE_H_
