/*
 * Plain-list text helpers for the reference engine, built on the shipped SentenceScanner and
 * WordScanner. They split text into sentences and words, classify a sentence from its words,
 * compare word lists position by position, and convert numbers to and from decimal text.
 */
#include "reference/plain_text.h"

#include <charconv>
#include <climits>

#include "text/sentences.h"
#include "text/words.h"

namespace chatmind::reference {

// The scanner's sentences are collected first and then inserted as one block ahead of any existing
// elements, keeping the order the scanner gave them.
std::size_t SplitSentences(std::string_view text, StringList& sentences) {
  StringList found;
  SentenceScanner scanner(text);
  std::string_view sentence;
  while (scanner.Next(sentence)) found.emplace_back(sentence);
  sentences.insert(sentences.begin(), found.begin(), found.end());
  // The returned count includes elements `sentences` already held before the call.
  return sentences.size();
}

void AppendWords(std::string_view text, StringList& words) {
  WordScanner scanner(text);
  std::string_view word;
  while (scanner.Next(word)) words.emplace_back(word);
}

SentenceKind ClassifySentence(std::string_view text, const TextList& question_words,
                              StringList& words) {
  // Only words appended by this call are checked, so words already in `words` do not affect the
  // kind.
  const std::size_t first = words.size();
  AppendWords(text, words);
  SentenceKindFinder kind(text);
  for (std::size_t i = first; i < words.size(); ++i) {
    if (words[i] == kNegationWord) kind.SawNegation();
    if (FindString(words[i], question_words) != -1) kind.SawQuestionWord();
  }
  return kind.Kind();
}

// Counting positions lets duplicates pass: a = {x, x} and b = {x} give a count of 2, which equals
// a.size(), so the result is true.
bool ContainsAll(const StringList& a, const StringList& b) { return CountShared(a, b) == a.size(); }

std::size_t CountShared(const StringList& a, const StringList& b) {
  std::size_t shared = 0;
  for (const std::string& word : a) {
    if (FindString(word, b) != -1) ++shared;
  }
  return shared;
}

void SeparateIgnored(const StringList& words, const TextList& ignored_words,
                     StringList& significant, StringList& ignored) {
  for (const std::string& word : words) {
    (FindString(word, ignored_words) != -1 ? ignored : significant).push_back(word);
  }
}

std::string NumberToText(std::int64_t n) {
  // 24 bytes hold the longest int64 text, the 20 characters of the minimum value, so to_chars
  // cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::string(digits, end);
}

// Example: "  -12x" skips the blanks, reads the sign and stops at 'x', giving -12. A text of only
// "+" gives 0.
int TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Accumulate in 64 bits and stop growing just past the int range, so that
  // any run of digits clamps instead of overflowing.
  constexpr std::int64_t kCeiling = std::int64_t{INT_MAX} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kCeiling) value = kCeiling;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

}  // namespace chatmind::reference
