#include "text/sentences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::W;

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> sentences;  // last sentence first
};

TEST(SentenceScannerTest, Table) {
  const SplitCase cases[] = {
      {"two sentences, last first", W("Привет. Как дела?"), {W("Как дела?"), W("Привет.")}},
      {"leading spaces go", W("   Да!"), {W("Да!")}},
      {"spaces before the terminator stay", W("Да !"), {W("Да !")}},
      {"a tab is no space", "\t" + W("Да."), {"\t" + W("Да.")}},
      {"an ellipsis ends one sentence", W("Ну... ладно!"), {W("ладно!"), W("Ну.")}},
      {"a run of terminators", W("Что?!"), {W("Что?")}},
      {"no terminator", W("Привет"), {}},
      {"text after the last terminator is dropped", W("Привет. Как дела"), {W("Привет.")}},
      {"empty text", "", {}},
      {"a lone terminator after spaces", " . ", {}},
      {"the ellipsis byte is no terminator", W("Ну… да."), {W("Ну… да.")}},
      {"line feeds stay inside a sentence", "a\nb. c", {"a\nb."}},
      {"a terminator first", ".a.", {"a."}},
      {"terminators only", "?!.!", {}},
      {"the shortest sentence is the whole text", "a!", {"a!"}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::string> sentences;
    SentenceScanner scanner(c.text);
    for (std::string_view sentence; scanner.Next(sentence);) sentences.emplace_back(sentence);
    EXPECT_EQ(sentences, c.sentences) << c.name;
  }
}

// The sentences as the rule reads, a byte at a time: each runs from the
// byte after one terminator to the next, less its leading spaces, and
// counts from two bytes on; the last comes first.
std::vector<std::string> Expected(std::string_view text) {
  std::vector<std::string> sentences;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsSentenceTerminator(text[i])) continue;
    std::string_view sentence = text.substr(start, i + 1 - start);
    while (sentence.front() == ' ') sentence.remove_prefix(1);
    if (sentence.size() >= 2) sentences.emplace(sentences.begin(), sentence);
    start = i + 1;
  }
  return sentences;
}

TEST(SentenceScannerTest, RandomTextsReadAsTheRuleReads) {
  // Terminators close together and far apart, around the eight-byte blocks
  // that the scanner reads at once.
  const std::string pieces[] = {"a", " ", ".", "?", "!", "\xE0", "\xFF", "xyzxyzxyzxyz", "   "};
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = test::RandomText(random, pieces, 80);
    std::vector<std::string> sentences;
    SentenceScanner scanner(text);
    for (std::string_view sentence; scanner.Next(sentence);) sentences.emplace_back(sentence);
    ASSERT_EQ(sentences, Expected(text)) << "round " << round << ": " << text;
  }
}

}  // namespace
}  // namespace chatmind
