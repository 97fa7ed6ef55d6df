#include "api/writer_first_mutex.h"

namespace chatmind {

void WriterFirstMutex::lock_shared() {
  std::uint32_t state = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((state & kWriter) == 0) {
      if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return;
      }
      continue;
    }
    std::unique_lock lock(mutex_);
    writer_left_.wait(lock,
                      [this] { return (state_.load(std::memory_order_relaxed) & kWriter) == 0; });
    state = state_.load(std::memory_order_relaxed);
  }
}

void WriterFirstMutex::unlock_shared() {
  if (state_.fetch_sub(1, std::memory_order_release) == (kWriter | 1)) {
    // The writer checks the count and waits under the mutex, so taking it
    // here means the writer is waiting, or has not looked yet.
    const std::lock_guard lock(mutex_);
    last_reader_left_.notify_one();
  }
}

void WriterFirstMutex::lock() {
  std::unique_lock lock(mutex_);
  writer_left_.wait(lock, [this] { return !writer_; });
  writer_ = true;
  state_.fetch_or(kWriter, std::memory_order_acquire);
  last_reader_left_.wait(lock,
                         [this] { return state_.load(std::memory_order_acquire) == kWriter; });
}

void WriterFirstMutex::unlock() {
  {
    const std::lock_guard lock(mutex_);
    state_.store(0, std::memory_order_release);
    writer_ = false;
  }
  // Both the readers and the next writer wait on this one.
  writer_left_.notify_all();
}

}  // namespace chatmind
