/*
 * Tests a pool that lends objects through leases from Borrow. Two leases held at once must point
 * at different objects, and a lease taken after both end must reuse one of them. Four threads also
 * borrow at once, each filling its vector with its own number.
 */
#include "index/scratch_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace chatmind {
namespace {

TEST(ScratchPoolTest, LendsEachObjectToOneBorrowerAndKeepsWhatComesBack) {
  ScratchPool<std::vector<int>> pool;
  const std::vector<int>* first = nullptr;
  const std::vector<int>* second = nullptr;
  {
    const auto a = pool.Borrow();
    const auto b = pool.Borrow();
    first = &*a;
    second = &*b;
    EXPECT_NE(first, second);
  }
  // The leases a and b ended with the block above, so this lease must reuse one of their objects
  // rather than a new one.
  const auto again = pool.Borrow();
  EXPECT_TRUE(&*again == first || &*again == second) << "a new object was made";
}

// Under ThreadSanitizer: no object is lent to two threads at once.
TEST(ScratchPoolTest, ThreadsBorrowAtOnce) {
  ScratchPool<std::vector<int>> pool;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, t] {
      for (int i = 0; i < 1000; ++i) {
        const auto lease = pool.Borrow();
        (*lease).assign(8, t);
        for (const int value : *lease) ASSERT_EQ(value, t);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace chatmind
