#ifndef CHATMIND_TESTS_REFERENCE_PLAIN_TEXT_H_
#define CHATMIND_TESTS_REFERENCE_PLAIN_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/sentence_kind.h"
#include "text/text_list.h"

// The text operations in the plain form in which the reference engine's
// algorithms are written: lists of strings, searched by walking them.
namespace chatmind::reference {

// An ordered list of Windows-1251 byte strings; duplicates allowed.
using StringList = std::vector<std::string>;

// Returns the position of the first element of `list` (a StringList or a
// TextList) equal to `text` (whole string, byte for byte), or -1 when there
// is none.
template <class List>
std::ptrdiff_t FindString(std::string_view text, const List& list) {
  const auto found = std::find(list.begin(), list.end(), text);
  return found == list.end() ? -1 : found - list.begin();
}

// Splits `text` into sentences as SentenceScanner does and inserts copies
// of them at the front of `sentences`, the text's last sentence first.
// Returns the number of elements `sentences` holds afterwards.
std::size_t SplitSentences(std::string_view text, StringList& sentences);

// Appends the words of `text` to `words`, lowercased, in text order, as
// WordScanner finds them.
void AppendWords(std::string_view text, StringList& words);

// Appends the words of `text` to `words` and returns the kind of `text`:
// its question words are elements of `question_words`, compared as stored.
SentenceKind ClassifySentence(std::string_view text, const TextList& question_words,
                              StringList& words);

// True when every element of `a` is an element of `b`; true for an empty `a`.
bool ContainsAll(const StringList& a, const StringList& b);

// The number of positions of `a` whose element is an element of `b`; an
// element that stands twice in `a` counts twice.
std::size_t CountShared(const StringList& a, const StringList& b);

// Appends each element of `words`, in order, to `ignored` when it is an
// element of `ignored_words`, otherwise to `significant`.
void SeparateIgnored(const StringList& words, const TextList& ignored_words,
                     StringList& significant, StringList& ignored);

// Returns the decimal text of `n`: a '-' for negative values, no leading
// zeros, no spaces.
std::string NumberToText(std::int64_t n);

// Returns the value of the decimal integer at the start of `text`, after
// white space (0x09-0x0D, 0x20) and one optional sign; 0 when no digit
// follows. Values beyond the int range are clamped to it.
int TextToNumber(std::string_view text);

}  // namespace chatmind::reference

#endif  // CHATMIND_TESTS_REFERENCE_PLAIN_TEXT_H_
