#ifndef CHATMIND_IO_POSIX_FILE_H_
#define CHATMIND_IO_POSIX_FILE_H_

#include <string>
#include <system_error>

namespace chatmind::posix {

// The error of the system call that just failed.
std::error_code LastError();

// Owns an open file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }

  // Closes now and reports the result, which a buffered write may depend on.
  std::error_code Close();

 private:
  int fd_;
};

// The directory part of `path`, with its slash; empty for a bare name.
std::string DirectoryOf(const std::string& path);

// The directory of `path` in a form open() takes.
std::string OpenableDirectoryOf(const std::string& path);

// Whether `name` still names the file open as `fd`.
bool StillNames(const std::string& name, int fd);

// Syncs the directory of `path`, so that a rename there survives a crash.
// Best effort: a directory that cannot be synced is not an error.
void SyncDirectory(const std::string& path);

}  // namespace chatmind::posix

#endif  // CHATMIND_IO_POSIX_FILE_H_
