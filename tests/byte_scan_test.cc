#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

namespace chatmind {

void PrintTo(const ByteScan& scan, std::ostream* out) {
  *out << "{end " << scan.end << ", line feeds " << scan.line_feeds << ", first NUL "
       << scan.first_nul << "}";
}

namespace {

// The scan as its contract reads, a byte at a time.
ByteScan Expected(std::string_view bytes) {
  ByteScan scan{bytes.find('\x1a'), 0, 0};
  if (scan.end == std::string_view::npos) scan.end = bytes.size();
  const std::string_view text = bytes.substr(0, scan.end);
  for (const char c : text) scan.line_feeds += c == '\n';
  scan.first_nul = std::min(text.find('\0'), text.size());
  return scan;
}

TEST(ByteScanTest, NamedCases) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no line feed", "abc"},
      {"lines", "a\nb\r\nc\n"},
      {"only line feeds, past a vector", std::string(40, '\n')},
      {"end mark first", "\x1a\n\n"},
      {"line feeds after the end mark do not count", "a\nb\x1a\n\n\n"},
      {"a NUL after the end mark is not seen", std::string(20, 'x') + "\x1a\0"s},
      {"a NUL, then line feeds that still count", "a\0\nb\n"s + std::string(40, '\n')},
      {"the first of several NULs", std::string(17, '\n') + "\0\0x\0"s + std::string(33, 'y')},
      {"a NUL and the end mark in one vector", "ab\0cd\x1a\n"s + std::string(20, '\n')},
      {"the end mark in the last bytes", std::string(35, '\n') + "\x1a"},
      {"more lines than a byte counts", std::string(5000, '\n') + "z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScanBytes(c.bytes), Expected(c.bytes)) << c.name;
    EXPECT_EQ(ScanBytesPortable(c.bytes), Expected(c.bytes)) << c.name;
  }
}

// Both paths against the contract on texts of every length up to past a few
// vectors, read from every offset, with line feeds, NULs and end marks
// planted at random: a block boundary must not lose or double a byte.
TEST(ByteScanTest, BothPathsAgreeWithTheContract) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 600)(random), 'x');
    const int rare = std::uniform_int_distribution<int>(0, 100)(random);
    for (char& c : bytes) {
      const int draw = std::uniform_int_distribution<int>(0, 999)(random);
      c = draw < 150               ? '\n'
          : draw < 150 + rare / 10 ? '\0'
          : draw < 151 + rare / 50 ? '\x1a'
                                   : static_cast<char>(0xE0 + draw % 32);
    }
    const std::size_t offset = bytes.empty() ? 0 : random() % bytes.size();
    const std::string_view view = std::string_view(bytes).substr(offset);
    ASSERT_EQ(ScanBytes(view), Expected(view)) << "round " << round;
    ASSERT_EQ(ScanBytesPortable(view), Expected(view)) << "round " << round;
  }
}

}  // namespace
}  // namespace chatmind
