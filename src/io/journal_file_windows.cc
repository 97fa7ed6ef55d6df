#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "io/journal_file.h"
#include "io/windows_file.h"

// Windows renames a file over another only when nobody holds the other
// open, so the journal cannot be its own lock, as it is on POSIX systems:
// its holder keeps a lock file beside it, "JOURNAL.lock", open without
// sharing. A second opener, in any process, meets a sharing violation (a
// busy file), and Windows closes the lock file of a process that ends,
// however it ends. Under the lock, a save closes the journal for a moment
// and renames its replacement over it.
namespace chatmind {
namespace {

using windows::FileHandle;
using windows::kMaxTransfer;
using windows::LastError;

std::string ReplacementName(const std::string& path) { return path + ".new"; }

// The journal's lock: held while the object lives, removed after it.
class JournalLock {
 public:
  static std::error_code Take(const std::string& journal, std::shared_ptr<JournalLock>& lock) {
    std::string name = journal + ".lock";
    const HANDLE handle = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    lock = std::make_shared<JournalLock>(handle, std::move(name));
    return {};
  }

  JournalLock(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;
  // Whoever opens the lock file next holds it unshared, so that this
  // removal fails while another holds the journal.
  ~JournalLock() {
    handle_.Reset();
    ::DeleteFileA(name_.c_str());
  }

 private:
  FileHandle handle_;
  const std::string name_;
};

// Opens the file at `path` for the journal's holder. Others may read it, or
// delete it as on POSIX systems; sharing it for deletion also lets its
// holder rename it while it is open.
HANDLE OpenForHolder(const std::string& path, DWORD disposition) {
  return ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

class WindowsJournalFile final : public JournalFile {
 public:
  // `replaces` is the journal a replacement will take the place of.
  WindowsJournalFile(HANDLE handle, std::string name, std::shared_ptr<JournalLock> lock,
                     WindowsJournalFile* replaces = nullptr)
      : handle_(handle), name_(std::move(name)), lock_(std::move(lock)), replaces_(replaces) {}

  std::error_code CreateReplacement(std::unique_ptr<JournalFile>& file) override {
    std::string name = ReplacementName(name_);
    const HANDLE handle = OpenForHolder(name, CREATE_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = std::make_unique<WindowsJournalFile>(handle, std::move(name), lock_, this);
    return {};
  }

  std::error_code ReadAt(std::uint64_t offset, std::size_t size, std::string& bytes) override {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
      OVERLAPPED at = At(offset + done);
      const DWORD request = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxTransfer));
      DWORD got = 0;
      if (!::ReadFile(handle_.get(), bytes.data() + done, request, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return LastError();
      }
      if (got == 0) break;
      done += got;
    }
    bytes.resize(done);
    return {};
  }

  std::error_code WriteAt(std::uint64_t offset, std::string_view bytes,
                          std::size_t& written) override {
    written = 0;
    while (written < bytes.size()) {
      OVERLAPPED at = At(offset + written);
      const DWORD request =
          static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, kMaxTransfer));
      DWORD put = 0;
      if (!::WriteFile(handle_.get(), bytes.data() + written, request, &put, &at)) {
        return LastError();
      }
      if (put == 0) return std::make_error_code(std::errc::io_error);
      written += put;
    }
    return {};
  }

  std::error_code Truncate(std::uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_.get(), FileEndOfFileInfo, &end, sizeof end)) {
      return LastError();
    }
    return Sync();
  }

  std::error_code Sync() override {
    return ::FlushFileBuffers(handle_.get()) ? std::error_code() : LastError();
  }

  std::error_code Size(std::uint64_t& size) override {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(handle_.get(), &length)) return LastError();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return {};
  }

  // Windows renames a file that is open only when it is shared for
  // deletion, as the holder's files are, and replaces one only when nobody
  // holds it open: the old journal is closed for the move, while the lock
  // keeps other openers out.
  std::error_code MoveOver(const std::string& path) override {
    WindowsJournalFile& old = *std::exchange(replaces_, nullptr);
    old.handle_.Reset();
    if (!::MoveFileExA(name_.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const std::error_code error = LastError();
      // The old journal goes on; were it taken meanwhile, its writes fail
      // and say so.
      old.handle_.Reset(OpenForHolder(old.name_, OPEN_EXISTING));
      return error;
    }
    name_ = path;
    return {};
  }

  // MOVEFILE_WRITE_THROUGH made the move durable.
  void SyncName() override {}

  void Discard() override {
    handle_.Reset();
    ::DeleteFileA(name_.c_str());
  }

 private:
  FileHandle handle_;
  std::string name_;
  const std::shared_ptr<JournalLock> lock_;
  WindowsJournalFile* replaces_;
};

}  // namespace

std::error_code JournalFile::Open(const std::string& path, std::unique_ptr<JournalFile>& file) {
  std::shared_ptr<JournalLock> lock;
  if (const std::error_code error = JournalLock::Take(path, lock)) return error;
  // A replacement left by a holder that died is of no use to anyone.
  ::DeleteFileA(ReplacementName(path).c_str());
  const HANDLE handle = OpenForHolder(path, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = std::make_unique<WindowsJournalFile>(handle, path, std::move(lock));
  return {};
}

}  // namespace chatmind
