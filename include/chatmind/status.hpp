#ifndef CHATMIND_STATUS_HPP_
#define CHATMIND_STATUS_HPP_

#include <string>
#include <system_error>
#include <utility>

namespace chatmind {

// The outcome of an operation that can fail: success, or a one-line message
// that names what failed and why, such as "cannot open 'bot.mind': No such
// file or directory", with the system's error code where one caused it.
class Status {
 public:
  // Success.
  Status() = default;

  // A failure; `message` must not be empty.
  static Status Error(std::string message, std::error_code code = {}) {
    return Status(std::move(message), code);
  }

  bool ok() const noexcept { return message_.empty(); }
  explicit operator bool() const noexcept { return ok(); }

  // Empty on success.
  const std::string& message() const noexcept { return message_; }

  // The system error behind a failure, if any (errno values on POSIX
  // systems, GetLastError values on Windows); empty otherwise.
  std::error_code code() const noexcept { return code_; }

 private:
  Status(std::string message, std::error_code code) : message_(std::move(message)), code_(code) {}

  std::string message_;
  std::error_code code_;
};

}  // namespace chatmind

#endif  // CHATMIND_STATUS_HPP_
