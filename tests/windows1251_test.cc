/*
 * Checks the Windows-1251 conversions against glibc's iconv and against each other. Each single
 * byte is read into UTF-8 and compared with iconv's reading. Each code point below U+10400 outside
 * the surrogates is encoded here, written to Windows-1251 and compared with iconv, both on whether
 * it is accepted and on the bytes produced. Table cases then fix the exact error messages for
 * characters with no Windows-1251 form and for malformed UTF-8 and UTF-16, and check that a failed
 * append leaves the output string as it was. The UTF-16 paths must agree with the UTF-8 ones, and
 * a sample sentence must round-trip both ways.
 */
#include "chatmind/windows1251.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

namespace chatmind {
namespace {

// glibc's converter, the independent judge of the table.
class Iconv {
 public:
  // iconv_open returns (iconv_t)-1 when it cannot convert between the two encodings, and the
  // expectation reports that as a test failure.
  Iconv(const char* to, const char* from) : converter_(iconv_open(to, from)) {
    EXPECT_NE(converter_, reinterpret_cast<iconv_t>(-1));
  }
  ~Iconv() { iconv_close(converter_); }

  // The converted text, or nothing when the converter refuses it.
  std::optional<std::string> operator()(std::string text) {
    // A call with null input and output resets the converter's shift state, so each text starts
    // fresh whatever an earlier refused text left behind.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    // The callers here convert one character at a time, which fits in sixteen bytes of output.
    char out[16];
    char* in_next = text.data();
    char* out_next = out;
    std::size_t in_left = text.size();
    std::size_t out_left = sizeof out;
    // A return of (size_t)-1 means iconv stopped, either at input it cannot convert or for lack of
    // output room; both count as refused.
    if (iconv(converter_, &in_next, &in_left, &out_next, &out_left) ==
        static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // out_next has advanced past the bytes written, so the range from out to out_next is exactly
    // the converted text.
    return std::string(out, out_next);
  }

 private:
  iconv_t converter_;
};

// Builds the UTF-8 form of a code point by hand, without checking it, so the tests can make input
// for any code point. For example, 0x451 falls in the two-byte range: 0xC0|(0x451>>6) = 0xD1, then
// 0x80|(0x451&0x3F) = 0x91.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Each byte is tried alone and is named in the failure message, so a wrong entry points straight
// at its byte.
TEST(Windows1251Test, EveryByteReadsAsIconvReadsIt) {
  Iconv to_utf8("UTF-8", "WINDOWS-1251");
  for (int byte = 0; byte < 0x100; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    std::string ours;
    AppendUtf8(text, ours);
    // 0x98 is undefined, which iconv refuses and a user sees as U+FFFD.
    EXPECT_EQ(ours, to_utf8(text).value_or("\xEF\xBF\xBD")) << "byte " << byte;
  }
}

// The range runs past U+FFFF so that four-byte UTF-8 input is covered too. Acceptance must match
// iconv's exactly, and the bytes are compared only when both sides accept. ASSERT stops the test
// at the first disagreement.
TEST(Windows1251Test, EveryCharacterIsWrittenAsIconvWritesIt) {
  Iconv to_windows1251("WINDOWS-1251", "UTF-8");
  for (char32_t c = 0; c < 0x10400; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;  // surrogates have no UTF-8 form
    const std::string utf8 = Utf8Of(c);
    std::string ours;
    const Status status = AppendWindows1251(utf8, ours);
    const std::optional<std::string> theirs = to_windows1251(utf8);
    ASSERT_EQ(status.ok(), theirs.has_value()) << "U+" << std::hex << static_cast<unsigned>(c);
    if (theirs) {
      EXPECT_EQ(ours, *theirs) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

// The first case puts the unconvertible character after text that does convert, so any partial
// append would show in out. Messages quote the character with its U+ code point, or name the first
// byte of malformed UTF-8.
TEST(Windows1251Test, WhatCannotBeCarriedIsNamed) {
  const struct {
    const char* name;
    std::string utf8;
    std::string message;
  } cases[] = {
      {"an emoji", "\xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x98\x80!",
       "\xC2\xAB\xF0\x9F\x98\x80\xC2\xBB (U+1F600) has no Windows-1251 form"},
      {"a Greek letter", "\xCE\xB1", "\xC2\xAB\xCE\xB1\xC2\xBB (U+03B1) has no Windows-1251 form"},
      {"the control character of the undefined byte", "\xC2\x98",
       "\xC2\xAB\xC2\x98\xC2\xBB (U+0098) has no Windows-1251 form"},
      {"a byte that never starts UTF-8", "ok \xFF", "byte 0xFF is not valid UTF-8"},
      {"a stray continuation byte", "\x80", "byte 0x80 is not valid UTF-8"},
      {"a sequence cut off by the end", "\xD0", "byte 0xD0 is not valid UTF-8"},
      {"a sequence cut off by ASCII", "\xE2\x82x", "byte 0xE2 is not valid UTF-8"},
      {"an overlong two-byte form", "\xC0\xAF", "byte 0xC0 is not valid UTF-8"},
      {"an overlong three-byte form", "\xE0\x9F\xBF", "byte 0xE0 is not valid UTF-8"},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", "byte 0xF0 is not valid UTF-8"},
      {"a surrogate", "\xED\xA0\x80", "byte 0xED is not valid UTF-8"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "byte 0xF4 is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty string lets the second check catch both a cleared string and a
    // partly appended one.
    std::string out = "kept";
    const Status status = AppendWindows1251(c.utf8, out);
    EXPECT_EQ(status.message(), c.message) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
  }
}

// The UTF-16 form of `c`: one unit, or a pair of surrogates.
std::u16string Utf16Of(char32_t c) {
  // Characters below U+10000 take one unit. Others have 0x10000 subtracted and the 20 remaining
  // bits split in two: U+1F600 gives 0xF600, which yields 0xD800+0x3D = 0xD83D and 0xDC00+0x200 =
  // 0xDE00.
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

// Each byte must become exactly one UTF-16 unit, appended after the two-unit prefix. Re-encoding
// that unit with Utf8Of must give what AppendUtf8 produced.
TEST(Windows1251Test, EveryByteReadsInUtf16AsInUtf8) {
  for (int byte = 0; byte < 0x100; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    std::u16string ours = u"> ";
    AppendUtf16(text, ours);
    ASSERT_EQ(ours.size(), 3u) << "byte " << byte;
    std::string utf8;
    AppendUtf8(text, utf8);
    EXPECT_EQ(Utf8Of(ours[2]), utf8) << "byte " << byte;
  }
}

// Requiring the same message and the same bytes from both encodings carries over to UTF-16 input
// everything the iconv comparison established for UTF-8.
TEST(Windows1251Test, EveryCharacterInUtf16IsWrittenAsInUtf8) {
  for (char32_t c = 0; c < 0x10400; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string from_utf16 = "kept";
    const Status utf16_status = AppendWindows1251(Utf16Of(c), from_utf16);
    std::string from_utf8 = "kept";
    const Status utf8_status = AppendWindows1251(Utf8Of(c), from_utf8);
    EXPECT_EQ(utf16_status.message(), utf8_status.message())
        << "U+" << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(from_utf16, from_utf8) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Windows1251Test, WhatUtf16CannotCarryIsNamed) {
  // Ill-formed surrogates are reported as if they were U+FFFD, whereas malformed UTF-8 is reported
  // by its first bad byte.
  const std::string replacement = "\xC2\xAB\xEF\xBF\xBD\xC2\xBB (U+FFFD) has no Windows-1251 form";
  const struct {
    const char* name;
    std::u16string utf16;
    std::string message;
  } cases[] = {
      {"an emoji after Cyrillic", u"\u041F\u0440\u0438 \U0001F600!",
       "\xC2\xAB\xF0\x9F\x98\x80\xC2\xBB (U+1F600) has no Windows-1251 form"},
      {"the last character there is", u"\U0010FFFF",
       "\xC2\xAB\xF4\x8F\xBF\xBF\xC2\xBB (U+10FFFF) has no Windows-1251 form"},
      {"a Greek letter", u"\u03B1", "\xC2\xAB\xCE\xB1\xC2\xBB (U+03B1) has no Windows-1251 form"},
      {"a high surrogate alone", u"ok \xD83D", replacement},
      {"a high surrogate before a letter", u"\xD83Dx", replacement},
      {"a low surrogate alone", u"\xDE00 ok", replacement},
      {"two high surrogates", u"\xD83D\xD83D\xDE00", replacement},
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    const Status status = AppendWindows1251(c.utf16, out);
    EXPECT_EQ(status.message(), c.message) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
  }
}

// Utf8SequenceLength gives the length of the well-formed sequence that starts the text, or 0 for
// empty text or a bad start. The cases sit at the lowest and highest code points of each length
// and on either side of the surrogates.
TEST(Windows1251Test, SequenceLengthsAtTheEdgesOfEachForm) {
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"a\xFF", 1},
      {"\xC2\x80", 2},          // U+0080
      {"\xDF\xBF", 2},          // U+07FF
      {"\xE0\xA0\x80", 3},      // U+0800
      {"\xED\x9F\xBF", 3},      // U+D7FF, before the surrogates
      {"\xEE\x80\x80", 3},      // U+E000, after them
      {"\xF0\x90\x80\x80", 4},  // U+10000
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\xC1\xBF", 0},          // overlong U+007F
      {"\xF5\x80\x80\x80", 0},  // no lead byte
      {"\xE1\x80\xC0", 0},      // a bad third byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8SequenceLength(c.text), c.length) << testing::PrintToString(c.text);
  }
}

TEST(Windows1251Test, TextRoundTrips) {
  const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xE6\xE8\xEA \xAB\xB9 1\xBB\x85";
  std::string utf8;
  AppendUtf8(text, utf8);
  EXPECT_EQ(utf8, "Привет, ёжик «№ 1»…");
  // The written-back text is appended after a prefix, which checks that the conversion appends
  // rather than replaces.
  std::string back = "> ";
  ASSERT_TRUE(AppendWindows1251(utf8, back));
  EXPECT_EQ(back, "> " + text);

  std::u16string utf16;
  AppendUtf16(text, utf16);
  EXPECT_EQ(utf16, u"Привет, ёжик «№ 1»…");
  back = "> ";
  ASSERT_TRUE(AppendWindows1251(utf16, back));
  EXPECT_EQ(back, "> " + text);
}

}  // namespace
}  // namespace chatmind
