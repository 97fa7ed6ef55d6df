/*
 * Small POSIX helpers shared by the file code: an owner that closes a descriptor, errno as an
 * error_code, path splitting at the last slash, a check that a name and a descriptor are the same
 * file by device and inode, and a best-effort directory sync.
 */
#include "io/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace chatmind::posix {

std::error_code LastError() { return {errno, std::system_category()}; }

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// Marks the descriptor closed before closing it, so the destructor never closes it a second time,
// even when close fails.
std::error_code FileDescriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 ? std::error_code() : LastError();
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string OpenableDirectoryOf(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  return directory.empty() ? std::string(".") : directory;
}

bool StillNames(const std::string& name, int fd) {
  struct stat by_name;
  struct stat by_fd;
  return ::lstat(name.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 &&
         by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

void SyncDirectory(const std::string& path) {
  const int fd = ::open(OpenableDirectoryOf(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace chatmind::posix
