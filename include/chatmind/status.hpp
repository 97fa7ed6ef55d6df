#ifndef CHATMIND_STATUS_HPP_
#define CHATMIND_STATUS_HPP_

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace chatmind {

// The outcome of an operation that can fail: success, or the kind of
// failure with a one-line message that names what failed and why, such as
// "cannot open 'bot.mind': No such file or directory", and the system's
// error where one caused it.
class Status {
 public:
  // What kind of failure a status is; a caller decides by this, never by
  // the message, which is for people.
  enum class Code {
    kOk,
    // A file that is not there (a mind file, a directory of the path).
    kNotFound,
    // Reading, writing or syncing a file failed: no permission, a full
    // disk, a read-only file system, a device error.
    kIOError,
    // Bytes that should be chatmind's own are damaged or are not such
    // bytes: a journal with a broken record before whole ones, a
    // conversation's state.
    kCorruption,
    // An argument the operation cannot take: an empty path, text that
    // Windows-1251 cannot carry, a call the object's state does not allow.
    kInvalidArgument,
    // A file that another open mind holds, in this or another process.
    kBusy,
    // What this system cannot do.
    kUnsupported,
    // Memory ran out; nothing was changed.
    kNoMemory,
  };

  // Success.
  Status() = default;

  // Failures of each kind; `message` must not be empty.
  static Status NotFound(std::string message, std::error_code system_error = {}) {
    return Status(Code::kNotFound, std::move(message), system_error);
  }
  static Status IOError(std::string message, std::error_code system_error = {}) {
    return Status(Code::kIOError, std::move(message), system_error);
  }
  static Status Corruption(std::string message, std::error_code system_error = {}) {
    return Status(Code::kCorruption, std::move(message), system_error);
  }
  static Status InvalidArgument(std::string message) {
    return Status(Code::kInvalidArgument, std::move(message), {});
  }
  static Status Busy(std::string message, std::error_code system_error = {}) {
    return Status(Code::kBusy, std::move(message), system_error);
  }
  static Status Unsupported(std::string message, std::error_code system_error = {}) {
    return Status(Code::kUnsupported, std::move(message), system_error);
  }
  static Status NoMemory(std::string message) {
    return Status(Code::kNoMemory, std::move(message), {});
  }

  // The failure that the system's error `system_error` means: kNotFound for
  // a missing file, kNoMemory, kBusy for a file another holds, kUnsupported,
  // and kIOError for the rest. `system_error` must be an error.
  static Status FromSystemError(std::string message, std::error_code system_error);

  // The same failure, its message after `prefix` ("saved 'bot.mind', but
  // " and the journal's message, say); success stays success.
  Status Prefixed(std::string_view prefix) const;

  bool ok() const noexcept { return code_ == Code::kOk; }
  explicit operator bool() const noexcept { return ok(); }

  Code code() const noexcept { return code_; }

  // Empty on success.
  const std::string& message() const noexcept { return message_; }

  // The system error behind a failure, if any (errno values on POSIX
  // systems, GetLastError values on Windows); empty otherwise.
  std::error_code system_error() const noexcept { return system_error_; }

  // The code's stable name, as the HTTP API reports it: "ok", "not_found",
  // "io_error", "corruption", "invalid_argument", "busy", "unsupported",
  // "no_memory".
  static std::string_view CodeName(Code code) noexcept;

 private:
  Status(Code code, std::string message, std::error_code system_error)
      : code_(code), message_(std::move(message)), system_error_(system_error) {}

  Code code_ = Code::kOk;
  std::string message_;
  std::error_code system_error_;
};

}  // namespace chatmind

#endif  // CHATMIND_STATUS_HPP_
