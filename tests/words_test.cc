#include "text/words.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::W;

TEST(SplitWordsTest, Table) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> words;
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

}  // namespace
}  // namespace chatmind
