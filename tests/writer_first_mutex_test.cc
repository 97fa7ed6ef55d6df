/*
 * Checks WriterFirstMutex through std::shared_lock and std::unique_lock. Readers can hold it
 * together, writers get in while readers keep arriving, and writers exclude each other.
 */
#include "api/writer_first_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace chatmind {
namespace {

TEST(WriterFirstMutexTest, ReadersShareIt) {
  WriterFirstMutex mutex;
  const std::shared_lock first(mutex);
  std::atomic<bool> second_in = false;
  // The second reader takes the lock on another thread while the first still holds it, so join
  // returns only if shared holders do not block each other.
  std::thread([&] {
    const std::shared_lock second(mutex);
    second_in = true;
  }).join();
  EXPECT_TRUE(second_in);
}

// Readers that never stop coming must not keep a writer out: this would
// hang with a lock that prefers readers. While a writer holds it, no reader
// is inside.
TEST(WriterFirstMutexTest, WritersGetInWhileReadersKeepComing) {
  constexpr int kReaders = 3;
  constexpr int kWrites = 200;
  WriterFirstMutex mutex;
  std::atomic<int> inside = 0;
  std::atomic<bool> done = false;
  std::atomic<bool> overlapped = false;
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        const std::shared_lock lock(mutex);
        // A writer holding the lock sets inside to -1000, so a reader that sees a negative count
        // got in beside a writer.
        if (inside.fetch_add(1) < 0) overlapped = true;
        inside.fetch_sub(1);
      }
    });
  }
  for (int w = 0; w < kWrites; ++w) {
    const std::unique_lock lock(mutex);
    // A count other than zero here means a reader was still inside when the writer entered.
    if (inside.exchange(-1000) != 0) overlapped = true;
    inside.store(0);
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_FALSE(overlapped);
}

TEST(WriterFirstMutexTest, WritersTakeTurns) {
  WriterFirstMutex mutex;
  int counter = 0;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        const std::unique_lock lock(mutex);
        ++counter;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Four writers each add 1000. An update lost to overlapping writers would leave the count below
  // 4000.
  EXPECT_EQ(counter, 4000);
}

}  // namespace
}  // namespace chatmind
