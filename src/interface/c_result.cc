/*
 * Fills the C error record from a message, and turns a failed Status into a thrown Failure
 * carrying the matching C status.
 */
#include "interface/c_result.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace chatmind::c_interface {

chatmind_status Report(chatmind_error* error, chatmind_status status, std::string_view message,
                       int system_error) noexcept {
  if (!error) return status;
  error->status = status;
  error->system_error = system_error;
  // The copy is one byte shorter than the buffer, to leave room for the NUL. Bytes of the form
  // 10xxxxxx continue a UTF-8 character, so stepping back over them stops at the byte that starts
  // it, which is left out of the copy.
  std::size_t length = std::min(message.size(), sizeof error->message - 1);
  // A message cut to fit ends before a whole character, not inside one.
  if (length < message.size()) {
    while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(error->message, message.data(), length);
  error->message[length] = '\0';
  return status;
}

void ThrowIfFailed(const Status& status, chatmind_status otherwise) {
  if (status) return;
  const std::error_code code = status.code();
  // Memory exhaustion is checked before the file case, since it also carries an error code.
  if (code == std::errc::not_enough_memory) {
    throw Failure{CHATMIND_ERROR_NO_MEMORY, status.message()};
  }
  // Any other nonzero code becomes a file error with its system value; a failure with no code
  // takes `otherwise`.
  if (code) throw Failure{CHATMIND_ERROR_FILE, status.message(), code.value()};
  throw Failure{otherwise, status.message()};
}

}  // namespace chatmind::c_interface
