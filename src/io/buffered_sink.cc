/*
 * Gathers bytes in one buffer of kBufferSize and hands them to write_all_ on overflow or Flush.
 * The first error is kept, and every later call then returns false.
 */
#include "io/buffered_sink.h"

#include <utility>

namespace chatmind {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

BufferedSink::BufferedSink(std::function<std::error_code(std::string_view)> write_all)
    : write_all_(std::move(write_all)) {
  buffer_.reserve(kBufferSize);
}

bool BufferedSink::Write(std::string_view bytes) {
  if (error_) return false;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (!Flush()) return false;
    // A piece at least as large as the buffer is written directly after the flush, without being
    // copied.
    if (bytes.size() >= kBufferSize) return Check(write_all_(bytes));
  }
  buffer_.append(bytes);
  return true;
}

bool BufferedSink::Flush() {
  if (error_) return false;
  const std::error_code error = write_all_(buffer_);
  buffer_.clear();
  return Check(error);
}

bool BufferedSink::Check(std::error_code error) {
  if (!error_) error_ = error;
  return !error;
}

}  // namespace chatmind
