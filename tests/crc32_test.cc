// The sliced CRC-32 against zlib's published check value and against the
// plain bit-at-a-time definition, over every length up to three slices and
// every starting offset, so that each tail and each alignment is taken.

#include "base/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace chatmind {
namespace {

std::uint32_t BitwiseCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32Test, EveryLengthAndOffsetAgreesWithTheBitwiseDefinition) {
  std::mt19937 random(7);
  std::string bytes(40, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length = 0; offset + length <= bytes.size() && length <= 24; ++length) {
      const std::string_view slice = std::string_view(bytes).substr(offset, length);
      EXPECT_EQ(Crc32(slice), BitwiseCrc32(slice)) << "offset " << offset << " length " << length;
    }
  }
}

}  // namespace
}  // namespace chatmind
