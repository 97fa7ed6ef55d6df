#ifndef CHATMIND_C_RESULT_H_
#define CHATMIND_C_RESULT_H_

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "chatmind/chatmind_c.h"
#include "chatmind/status.hpp"

// How the C interface's functions fail: inside they throw, and Guarded, the
// one place where C++ failures become C results, catches everything.
namespace chatmind::c_interface {

// A failure on its way out of a C function.
struct Failure {
  chatmind_status status;
  std::string message;
  int system_error = 0;
};

// Fills `error`, when there is one, and returns `status`. Allocates nothing,
// so it works when memory has run out.
chatmind_status Report(chatmind_error* error, chatmind_status status, std::string_view message,
                       int system_error = 0) noexcept;

// Throws an invalid argument failure naming `what` when `pointer` is NULL.
inline void Require(const void* pointer, const char* what) {
  if (!pointer) throw Failure{CHATMIND_ERROR_INVALID_ARGUMENT, std::string(what) + " is NULL"};
}

// Throws the failure that `status` stands for, if it is one, as the
// chatmind_status of its code.
void ThrowIfFailed(const Status& status);

// Runs `body`, the work of a C function, and returns CHATMIND_OK or what it
// threw as the function's result.
template <typename Body>
chatmind_status Guarded(chatmind_error* error, Body&& body) noexcept {
  try {
    body();
    return CHATMIND_OK;
  } catch (const Failure& failure) {
    return Report(error, failure.status, failure.message, failure.system_error);
  } catch (const std::bad_alloc&) {
    return Report(error, CHATMIND_ERROR_NO_MEMORY, "out of memory");
  } catch (const std::exception& unexpected) {
    return Report(error, CHATMIND_ERROR_INTERNAL, unexpected.what());
  } catch (...) {
    return Report(error, CHATMIND_ERROR_INTERNAL, "an unknown exception");
  }
}

}  // namespace chatmind::c_interface

#endif  // CHATMIND_C_RESULT_H_
