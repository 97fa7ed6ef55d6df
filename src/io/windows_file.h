#ifndef CHATMIND_IO_WINDOWS_FILE_H_
#define CHATMIND_IO_WINDOWS_FILE_H_

#include <windows.h>

#include <system_error>
#include <utility>

namespace chatmind::windows {

// The largest single ReadFile or WriteFile request.
constexpr DWORD kMaxTransfer = 1 << 30;

// The error of the system call that just failed.
inline std::error_code LastError() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Owns an open file handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) ::CloseHandle(handle_);
  }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  // Closes the handle held, if any, and holds `handle` instead.
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

  // Closes now and reports the result, which a buffered write may depend on.
  std::error_code Close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return ::CloseHandle(handle) ? std::error_code() : LastError();
  }

 private:
  HANDLE handle_;
};

}  // namespace chatmind::windows

#endif  // CHATMIND_IO_WINDOWS_FILE_H_
