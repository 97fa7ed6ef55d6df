/*
 * Turns C++ failures into C results. Report writes a status, a system error and a size-limited
 * message into the host's chatmind_error. ThrowIfFailed maps an engine Status code to its
 * chatmind_status and throws it for Guarded to catch.
 */
#include "c/result.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace chatmind::c_interface {

chatmind_status Report(chatmind_error* error, chatmind_status status, std::string_view message,
                       int system_error) noexcept {
  if (!error) return status;
  error->status = status;
  error->system_error = system_error;
  // One byte of the buffer is kept for the terminating NUL.
  std::size_t length = std::min(message.size(), sizeof error->message - 1);
  // A message cut to fit ends before a whole character, not inside one.
  if (length < message.size()) {
    while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(error->message, message.data(), length);
  error->message[length] = '\0';
  return status;
}

namespace {

chatmind_status StatusOf(Status::Code code) {
  switch (code) {
    case Status::Code::kOk:
      return CHATMIND_OK;
    case Status::Code::kNotFound:
      return CHATMIND_ERROR_NOT_FOUND;
    case Status::Code::kIOError:
      return CHATMIND_ERROR_IO;
    case Status::Code::kCorruption:
      return CHATMIND_ERROR_CORRUPTION;
    case Status::Code::kInvalidArgument:
      return CHATMIND_ERROR_INVALID_ARGUMENT;
    case Status::Code::kBusy:
      return CHATMIND_ERROR_BUSY;
    case Status::Code::kUnsupported:
      return CHATMIND_ERROR_UNSUPPORTED;
    case Status::Code::kNoMemory:
      return CHATMIND_ERROR_NO_MEMORY;
  }
  // Only a code outside the enumeration reaches here.
  return CHATMIND_ERROR_INTERNAL;
}

}  // namespace

void ThrowIfFailed(const Status& status) {
  if (status.ok()) return;
  throw Failure{StatusOf(status.code()), status.message(), status.system_error().value()};
}

}  // namespace chatmind::c_interface
