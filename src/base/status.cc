/*
 * Builds Status values from system errors, adds prefixes to failure messages, and names each code
 * as a short lower-case word.
 */
#include "chatmind/status.hpp"

namespace chatmind {

Status Status::FromSystemError(std::string message, std::error_code system_error) {
  // A system error that matches none of the conditions below stays an I/O error. The checks
  // compare against portable std::errc conditions, so for example ENOENT becomes kNotFound.
  Code code = Code::kIOError;
  if (system_error == std::errc::no_such_file_or_directory) {
    code = Code::kNotFound;
  } else if (system_error == std::errc::not_enough_memory) {
    code = Code::kNoMemory;
  } else if (system_error == std::errc::device_or_resource_busy) {
    code = Code::kBusy;
  } else if (system_error == std::errc::not_supported ||
             system_error == std::errc::function_not_supported) {
    code = Code::kUnsupported;
  }
  return Status(code, std::move(message), system_error);
}

Status Status::Prefixed(std::string_view prefix) const {
  // An ok status comes back unchanged, so a prefix never adds a message to a success.
  if (ok()) return *this;
  return Status(code_, std::string(prefix) + message_, system_error_);
}

std::string_view Status::CodeName(Code code) noexcept {
  switch (code) {
    case Code::kOk:
      return "ok";
    case Code::kNotFound:
      return "not_found";
    case Code::kIOError:
      return "io_error";
    case Code::kCorruption:
      return "corruption";
    case Code::kInvalidArgument:
      return "invalid_argument";
    case Code::kBusy:
      return "busy";
    case Code::kUnsupported:
      return "unsupported";
    case Code::kNoMemory:
      return "no_memory";
  }
  // Reached only for a value outside the enumerated codes, such as one cast from an integer.
  return "unknown";
}

}  // namespace chatmind
