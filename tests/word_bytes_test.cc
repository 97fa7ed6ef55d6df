/*
 * Checks FindWordBytes and its portable version against a byte-at-a-time reference, on blocks of
 * up to kWordBytesBlock bytes. Both return two masks in which bit i stands for byte i: one marks
 * word bytes, and the other marks the word bytes that lowercasing changed.
 */
#include "text/word_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/words.h"

namespace chatmind {
namespace {

// The classes as the word rule reads, a byte at a time.
WordBytes Expected(const char* bytes, std::size_t size) {
  WordBytes expected;
  for (std::size_t i = 0; i < size; ++i) {
    const char lower = LowercaseByte(bytes[i]);
    if (!IsWordByte(lower)) continue;
    // Because each byte has one bit in a 64-bit mask, bytes at or past size leave their bits
    // clear. For the input "Ab", word is 0b11 and capital is 0b01.
    expected.word |= std::uint64_t{1} << i;
    if (lower != bytes[i]) expected.capital |= std::uint64_t{1} << i;
  }
  return expected;
}

// Each byte value is placed at each position, once with size ending just after it and once with a
// full block of spaces.
TEST(WordBytesTest, EveryByteAtEveryPlace) {
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < kWordBytesBlock; ++at) {
      std::string block(kWordBytesBlock, ' ');
      block[at] = static_cast<char>(value);
      for (const std::size_t size : {at + 1, kWordBytesBlock}) {
        const WordBytes expected = Expected(block.data(), size);
        EXPECT_EQ(FindWordBytes(block.data(), size), expected) << "byte " << value << " at " << at;
        EXPECT_EQ(FindWordBytesPortable(block.data(), size), expected)
            << "byte " << value << " at " << at;
      }
    }
  }
}

TEST(WordBytesTest, RandomBlocksOfEverySize) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    // One byte more than a block, so that a read past `size` would show.
    std::string bytes(kWordBytesBlock + 1, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    // The sizes cycle through 0 to kWordBytesBlock, so the empty block is tried too.
    const std::size_t size = static_cast<std::size_t>(round) % (kWordBytesBlock + 1);
    const WordBytes expected = Expected(bytes.data(), size);
    ASSERT_EQ(FindWordBytes(bytes.data(), size), expected) << "round " << round;
    ASSERT_EQ(FindWordBytesPortable(bytes.data(), size), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace chatmind
