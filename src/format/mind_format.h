#ifndef CHATMIND_FORMAT_MIND_FORMAT_H_
#define CHATMIND_FORMAT_MIND_FORMAT_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "format/mind_lists.h"

// How the engine reads a mind file: the kinds of records, their key lines
// and the lines of the content. `chatmind check` shares these rules.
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

// Where the records of one kind go: tagged records fill `values` alone;
// bracketed records and phrase pairs fill the family `keys` and `values`.
struct RecordLists {
  RecordKind kind;
  ListName keys;
  ListName values;
};

// The kinds that fill lists, in the order in which a save writes their
// sections: phrase pairs, the bracketed forms, then the tags.
inline constexpr std::array<RecordLists, 9> kRecordLists = {{
    {RecordKind::kPhrasePair, ListName::kPhraseKeys, ListName::kPhraseReplies},
    {RecordKind::kParenRule, ListName::kParenKeys, ListName::kParenReplies},
    {RecordKind::kBarRecord, ListName::kBarKeys, ListName::kBarReplies},
    {RecordKind::kBraceRule, ListName::kBraceKeys, ListName::kBraceReplies},
    {RecordKind::kBracketRecord, ListName::kBracketKeys, ListName::kBracketReplies},
    {RecordKind::kQuestionWord, ListName::kQuestionWords, ListName::kQuestionWords},
    {RecordKind::kIgnoredWord, ListName::kIgnoredWords, ListName::kIgnoredWords},
    {RecordKind::kEscapePhrase, ListName::kEscapePhrases, ListName::kEscapePhrases},
    {RecordKind::kInitialPhrase, ListName::kInitialPhrases, ListName::kInitialPhrases},
}};

// Whether records of `kind` carry a key of their own (phrase pairs and the
// bracketed forms) rather than a tag.
constexpr bool HasKey(RecordKind kind) {
  return kind == RecordKind::kPhrasePair || kind == RecordKind::kParenRule ||
         kind == RecordKind::kBarRecord || kind == RecordKind::kBraceRule ||
         kind == RecordKind::kBracketRecord;
}

}  // namespace chatmind

#endif  // CHATMIND_FORMAT_MIND_FORMAT_H_
