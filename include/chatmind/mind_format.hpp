#ifndef CHATMIND_MIND_FORMAT_HPP_
#define CHATMIND_MIND_FORMAT_HPP_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How the engine reads a mind file and the words of a text: the rules that
// tools which check or write mind files must share with it.
namespace chatmind {

// What a record of a mind file is, decided by its key line.
enum class RecordKind {
  kPhrasePair,     // any other key line: the key, answered by the value
  kParenRule,      // " (key)": answers a sentence that holds every word of the key
  kBarRecord,      // " |key|": kept and written back, never matched
  kBraceRule,      // " {key}": answers a sentence whose ignored word is in the key
  kBracketRecord,  // " [key]": kept and written back, never matched
  kQuestionWord,   // " <QUESTION>"
  kIgnoredWord,    // " <IGNORED>"
  kEscapePhrase,   // " <ESCAPE>"
  kInitialPhrase,  // " <INITIAL>"
  kThought,        // " <THOUGHT>": read and dropped
};

// A key line that is exactly `key_line` makes a record of `kind`.
struct RecordTag {
  std::string_view key_line;
  RecordKind kind;
};

// The tags, in the order in which a save writes their sections; thoughts
// are never written.
inline constexpr std::array<RecordTag, 5> kRecordTags = {{
    {" <QUESTION>", RecordKind::kQuestionWord},
    {" <IGNORED>", RecordKind::kIgnoredWord},
    {" <ESCAPE>", RecordKind::kEscapePhrase},
    {" <INITIAL>", RecordKind::kInitialPhrase},
    {" <THOUGHT>", RecordKind::kThought},
}};

// A key line of a space, `opener`, the inner key and `closer` makes a rule
// or record of `kind`.
struct BracketForm {
  char opener;
  char closer;
  RecordKind kind;
};

// The bracketed forms, in the order in which a save writes their sections.
inline constexpr std::array<BracketForm, 4> kBracketForms = {{
    {'(', ')', RecordKind::kParenRule},
    {'|', '|', RecordKind::kBarRecord},
    {'{', '}', RecordKind::kBraceRule},
    {'[', ']', RecordKind::kBracketRecord},
}};

struct KeyLine {
  RecordKind kind;
  // A bracketed form's key without its opener and closer (perhaps empty);
  // empty for the other kinds.
  std::string_view inner_key;
};

// The kind of record that `key_line` opens. A tag must be the whole line; a
// bracketed form needs a space and its opener as the first two bytes and
// its closer as the last byte (" |" alone is a bar form with an empty key).
KeyLine ClassifyKeyLine(std::string_view key_line);

// Cuts the content of a mind file into lines: a 0x1A byte ends the content,
// LF ends a line, a CR just before the LF is dropped, and bytes after the
// last LF make a last line. A record is two lines, a key line and a value
// line; one whose key or value text is empty is skipped.
class MindFileLines {
 public:
  // `content` must outlive the object.
  explicit MindFileLines(std::string_view content);

  // Sets `line` to the next line, a view into the content, and returns true;
  // returns false when no line is left.
  bool Next(std::string_view& line);

 private:
  std::string_view rest_;
};

// The text that a line holds in a record: the bytes before its first NUL.
constexpr std::string_view LineText(std::string_view line) {
  return line.substr(0, line.find('\0'));
}

namespace format_internal {

constexpr std::array<unsigned char, 256> MakeLowercaseTable() {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(i);
  for (std::size_t i = 0x41; i <= 0x5A; ++i) table[i] = static_cast<unsigned char>(i + 0x20);
  for (std::size_t i = 0xC0; i <= 0xDF; ++i) table[i] = static_cast<unsigned char>(i + 0x20);
  // Ё and the capitals of the other Cyrillic alphabets in the code page,
  // which do not lie at a fixed distance from their small letters.
  constexpr unsigned char kPairs[][2] = {{0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A},
                                         {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
                                         {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xAA, 0xBA},
                                         {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}

inline constexpr std::array<unsigned char, 256> kLowercase = MakeLowercaseTable();

}  // namespace format_internal

// The Windows-1251 lower-case letter of `c` when `c` is an upper-case
// letter (Latin A-Z, Cyrillic А-Я and Ё, and the further Cyrillic capitals
// of the code page), otherwise `c` itself. A fixed table: no locale plays a
// part.
constexpr char LowercaseByte(char c) {
  return static_cast<char>(format_internal::kLowercase[static_cast<unsigned char>(c)]);
}

// Whether the lowercased byte `c` belongs to a word: Cyrillic а-я, Latin
// a-z, digits, '-' and the apostrophe. Every other byte, 'ё' among them,
// separates words.
constexpr bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xE0 || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '\'';
}

// The words of a text, as the engine compares them.
struct TextWords {
  // The words, lowercased, in text order. A word is a run of word bytes
  // that a separator completes; a lone '-' or apostrophe is none.
  std::vector<std::string> words;
  // The run of word bytes at the very end of the text, which no separator
  // completes, lowercased; empty when there is none. The engine's
  // strategies never see it as a word.
  std::string unfinished;
};

TextWords SplitWords(std::string_view text);

}  // namespace chatmind

#endif  // CHATMIND_MIND_FORMAT_HPP_
