// Giving memory back must never reach past what the caller gave up: the
// pages at the edges of a range are shared with other bytes.

#include "base/release.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace chatmind {
namespace {

TEST(DiscardPagesTest, BytesOutsideTheRangeStayAndWholePagesGoBack) {
  // The pages of x86-64 Linux; elsewhere the edges are tested all the same.
  constexpr std::size_t kPage = 4096;
  constexpr unsigned char kMark = 0xA5;
  const struct {
    const char* name;
    std::size_t offset;
    std::size_t size;
  } cases[] = {
      {"empty", 3 * kPage + 1, 0},
      {"within one page", kPage + 7, 100},
      {"across one page edge", 2 * kPage - 5, 10},
      {"odd edges around whole pages", 17, 5 * kPage + 3},
      {"to the end of the buffer", kPage + 1, 7 * kPage - 1},
  };
  for (const auto& c : cases) {
    // Heap memory, as the callers' buffers are: other allocations may share
    // the pages at its edges.
    std::vector<unsigned char> buffer(8 * kPage, kMark);
    DiscardPages(buffer.data() + c.offset, c.size);
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      if (i >= c.offset && i < c.offset + c.size) {
        zeros += buffer[i] == 0 ? 1 : 0;
        continue;
      }
      ASSERT_EQ(buffer[i], kMark) << c.name << ": byte " << i << " outside the range changed";
    }
#if defined(__linux__) && defined(__x86_64__)
    // Where pages go back, whole pages of the range read as zeros.
    if (c.size > 3 * kPage) {
      EXPECT_GE(zeros, 2 * kPage) << c.name;
    }
#endif
  }
}

}  // namespace
}  // namespace chatmind
