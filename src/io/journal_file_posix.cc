#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/journal_file.h"
#include "io/posix_file.h"

namespace chatmind {
namespace {

using posix::LastError;

// A journal replaced while another process opened it is opened again; this
// many times at most.
constexpr int kOpenAttempts = 100;

std::string ReplacementName(const std::string& path) { return path + ".new"; }

// Takes the journal's lock. A file system without locks leaves the journal
// unguarded, as it does every other file there.
std::error_code Lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
  if (errno == EWOULDBLOCK) return std::make_error_code(std::errc::device_or_resource_busy);
  return {};
}

class PosixJournalFile final : public JournalFile {
 public:
  PosixJournalFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  std::error_code CreateReplacement(std::unique_ptr<JournalFile>& file) override {
    const std::string name = ReplacementName(name_);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return LastError();
    auto created = std::make_unique<PosixJournalFile>(fd, name);
    // Only the journal's holder makes a replacement, so this lock is free; it
    // must be held before the file takes the journal's name.
    if (const std::error_code error = Lock(fd)) return error;
    file = std::move(created);
    return {};
  }

  std::error_code ReadAt(std::uint64_t offset, std::size_t size, std::string& bytes) override {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got =
          ::pread(fd_.get(), bytes.data() + done, size - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return LastError();
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return {};
  }

  std::error_code WriteAt(std::uint64_t offset, std::string_view bytes,
                          std::size_t& written) override {
    written = 0;
    while (written < bytes.size()) {
      const ssize_t put = ::pwrite(fd_.get(), bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(offset + written));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return LastError();
      written += static_cast<std::size_t>(put);
    }
    return {};
  }

  std::error_code Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) return LastError();
    return Sync();
  }

  std::error_code Sync() override {
    return ::fdatasync(fd_.get()) == 0 ? std::error_code() : LastError();
  }

  std::error_code Size(std::uint64_t& size) override {
    struct stat status;
    if (::fstat(fd_.get(), &status) != 0) return LastError();
    size = static_cast<std::uint64_t>(status.st_size);
    return {};
  }

  std::error_code MoveOver(const std::string& path) override {
    if (::rename(name_.c_str(), path.c_str()) != 0) return LastError();
    name_ = path;
    return {};
  }

  void SyncName() override { posix::SyncDirectory(name_); }

  void Discard() override { ::unlink(name_.c_str()); }

 private:
  posix::FileDescriptor fd_;
  std::string name_;
};

}  // namespace

std::error_code JournalFile::Open(const std::string& path, std::unique_ptr<JournalFile>& file) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return LastError();
    auto opened = std::make_unique<PosixJournalFile>(fd, path);
    if (const std::error_code error = Lock(fd)) return error;
    // Its holder may have replaced it between the open and the lock.
    if (!posix::StillNames(path, fd)) continue;
    // A replacement left by a holder that died is of no use to anyone.
    ::unlink(ReplacementName(path).c_str());
    file = std::move(opened);
    return {};
  }
  return std::make_error_code(std::errc::device_or_resource_busy);
}

}  // namespace chatmind
