#include "text/same_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace chatmind {
namespace {

// Every length up to past the longest compared by loads, each with a text
// that differs from it in one byte at each place: the loads overlap, and a
// difference must count wherever it falls.
TEST(SameBytesTest, AgreesWithComparisonAtEveryLengthAndPlace) {
  for (std::size_t size = 0; size <= 24; ++size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(0xE0 + i));
    const std::string copy = text;
    EXPECT_TRUE(SameBytes(text, copy)) << "size " << size;
    for (std::size_t place = 0; place < size; ++place) {
      std::string changed = text;
      changed[place] = static_cast<char>(changed[place] ^ 0x80);
      EXPECT_FALSE(SameBytes(text, changed)) << "size " << size << ", place " << place;
    }
    EXPECT_FALSE(SameBytes(text, text + "a")) << "size " << size;
  }
}

}  // namespace
}  // namespace chatmind
