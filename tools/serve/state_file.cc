/*
 * Reads and replaces files whole, and turns failed system calls into a Status that names the path
 * and the errno text. A write goes to a ".new" file beside the target, is synced, and is renamed
 * over the target. The directory is then synced so that the rename itself survives a crash.
 */
#include "state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace chatmind::serve {
namespace {

Status Failed(const std::string& what, const std::string& path, int error) {
  return Status::FromSystemError("cannot " + what + " '" + path + "': " + std::strerror(error),
                                 std::error_code(error, std::generic_category()));
}

// A write may take fewer bytes than asked, so this loops. An interrupted call is retried, and a
// zero result counts as failure instead of looping forever.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t now = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return false;
    written += static_cast<std::size_t>(now);
  }
  return true;
}

}  // namespace

Status ReadStateFile(const std::string& path, std::optional<std::string>& bytes) {
  bytes.reset();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // A missing file is no error; bytes stay empty.
    if (errno == ENOENT) return Status();
    return Failed("read", path, errno);
  }
  bytes.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) return Failed("read", path, EIO);
  return Status();
}

Status WriteStateFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Failed("write", temporary, errno);
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // The cause is the write's or fsync's error if that failed, and otherwise the rename's.
    const int cause = written ? errno : error;
    ::unlink(temporary.c_str());
    return Failed("write", path, cause);
  }
  std::string directory = std::filesystem::path(path).parent_path().string();
  if (directory.empty()) directory = ".";
  if (const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Status();
}

}  // namespace chatmind::serve
