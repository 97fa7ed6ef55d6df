/*
 * Checks how text splits into words. SplitWords runs on a table of named cases, the streaming
 * WordScanner is checked against a byte-by-byte reference on random text, and PackWord, which
 * packs a short word into 64 bits, gets its own table. A word is a lowered run of word bytes that
 * a separator ends. A run still open at the end of the text is kept apart as unfinished, and a
 * lone hyphen or apostrophe is not a word.
 */
#include "text/words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::W;

TEST(SplitWordsTest, Table) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> words;
    // Left empty by the cases whose text ends in a separator.
    std::string unfinished = {};
  } cases[] = {
      {"capitals are lowered", W("Я НЕ знаю."), {W("я"), W("не"), W("знаю")}},
      {"Latin capitals too", "Hello, WORLD!", {"hello", "world"}},
      {"ё separates words", W("Ещё раз?"), {W("ещ"), W("раз")}},
      {"Ё is lowered to ё and separates", W("Ёлка."), {W("лка")}},
      {"inner hyphens stay, a lone one is no word", W("Кто-то - там."), {W("кто-то"), W("там")}},
      {"two hyphens are a word", "--.", {"--"}},
      {"a hyphen before a digit is kept", "-5.", {"-5"}},
      {"a lone apostrophe is no word", "' '' x'.", {"''", "x'"}},
      {"punctuation without spaces separates", W("да,да;да."), {W("да"), W("да"), W("да")}},
      {"digits are word bytes", W("12 апреля?"), {"12", W("апреля")}},
      {"the last word needs a separator after it", W("привет Как"), {W("привет")}, W("как")},
      {"one word without separator", W("привет"), {}, W("привет")},
      {"a lone mark at the end is nothing", "a -", {"a"}},
      {"empty text", "", {}},
      {"no-break space, dash and quotes separate",
       "a\xA0"
       "b\x96"
       "c\xAB"
       "d\xBB.",
       {"a", "b", "c", "d"}},
      {"further Cyrillic capitals stay separators",
       "a\x8A"
       "b\xB2"
       "c.",
       {"a", "b", "c"}},
      {"tabs and control bytes separate",
       "a\tb\x01"
       "c\x7F"
       "d.",
       {"a", "b", "c", "d"}},
      {"repeated words are kept", "no no.", {"no", "no"}},
  };
  for (const auto& c : cases) {
    const TextWords split = SplitWords(c.text);
    EXPECT_EQ(split.words, c.words) << c.name;
    EXPECT_EQ(split.unfinished, c.unfinished) << c.name;
  }
}

// The words as the rule reads, a byte at a time: runs of word bytes that a
// separator completes, lowercased, less lone marks.
TextWords Expected(std::string_view text) {
  TextWords expected;
  std::string run;
  for (const char c : text) {
    const char lower = LowercaseByte(c);
    if (IsWordByte(lower)) {
      run.push_back(lower);
      continue;
    }
    // A run counts only once a separator ends it. A lone "-" or "'" is dropped, while a run of two
    // such marks, as in "--" or "''", is kept.
    if (!run.empty() && run != "-" && run != "'") expected.words.push_back(run);
    run.clear();
  }
  // The run left at the end becomes unfinished. It is empty when the text ended in a separator,
  // and also when all that is left is a lone mark.
  if (run != "-" && run != "'") expected.unfinished = run;
  return expected;
}

TEST(WordScannerTest, RandomTextsReadAsTheRuleReads) {
  // Bytes that make words, capitals among them, marks, and separators,
  // with now and then a long run that crosses the scanner's blocks.
  using namespace std::string_literals;
  // The NUL piece is built with the s suffix, so the byte belongs to the string instead of ending
  // the literal.
  const std::string pieces[] = {"a",    "Z",    "\xE0", "\xC0", "\xFF", "\xDF",
                                "7",    "-",    "'",    " ",    ".",    "?",
                                "\xB8", "\xA8", "\0"s,  "\xA0", "\x80", std::string(70, 'W')};
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = test::RandomText(random, pieces, 300);
    const TextWords expected = Expected(text);
    WordScanner scanner(text);
    std::vector<std::string> words;
    std::string_view word;
    while (scanner.Next(word)) {
      words.emplace_back(word);
      // Packed must agree with PackWord for the word just returned, so the scanner's key stays in
      // step with its text.
      ASSERT_EQ(scanner.Packed(), PackWord(word)) << "round " << round << ", word " << word;
    }
    ASSERT_EQ(words, expected.words) << "round " << round;
    ASSERT_EQ(scanner.Unfinished(), expected.unfinished) << "round " << round;
  }
}

// The first byte goes into the lowest bits, so "ab" packs to 0x6261. A word of more than eight
// bytes, or one holding a NUL, packs to 0, as the empty word does.
TEST(PackWordTest, Table) {
  const struct {
    const char* name;
    std::string word;
    std::uint64_t packed;
  } cases[] = {
      {"empty", "", 0},
      {"one byte", "a", 0x61},
      {"first byte lowest", "ab", 0x6261},
      {"eight bytes", "abcdefgh", 0x6867666564636261},
      {"nine bytes are too many", "abcdefghi", 0},
      {"a NUL would be lost", std::string("a\0", 2), 0},
      {"Cyrillic bytes", "\xFF\xE0", 0xE0FF},
  };
  for (const auto& c : cases) EXPECT_EQ(PackWord(c.word), c.packed) << c.name;
}

}  // namespace
}  // namespace chatmind
