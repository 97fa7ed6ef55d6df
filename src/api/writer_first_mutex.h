#ifndef CHATMIND_API_WRITER_FIRST_MUTEX_H_
#define CHATMIND_API_WRITER_FIRST_MUTEX_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace chatmind {

// A reader-writer lock that lets a waiting writer in before any reader that
// comes after it, so that a steady stream of replies cannot keep a load or
// a save out for ever (as a lock that prefers readers, the default of
// glibc's, would). Readers that find no writer take it with one atomic
// operation and leave with one more. Meets the SharedMutex requirements, so
// that std::shared_lock and std::unique_lock work with it.
class WriterFirstMutex {
 public:
  void lock_shared();
  void unlock_shared();
  void lock();
  void unlock();

 private:
  // Set in `state_` while a writer holds the lock or waits for the readers
  // inside to leave; the bits below count those readers.
  static constexpr std::uint32_t kWriter = 1u << 31;

  std::atomic<std::uint32_t> state_ = 0;
  // Guards `writer_` and the waits on the condition variables; readers
  // take it only when a writer is there, writers always.
  std::mutex mutex_;
  bool writer_ = false;
  std::condition_variable writer_left_;
  std::condition_variable last_reader_left_;
};

}  // namespace chatmind

#endif  // CHATMIND_API_WRITER_FIRST_MUTEX_H_
