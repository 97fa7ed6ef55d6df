#include "format/journal_records.h"

#include <charconv>
#include <utility>

#include "format/mind_format.h"
#include "format/mind_writer.h"
#include "io/mind_file.h"

namespace chatmind {
namespace {

constexpr std::string_view ThoughtTag() {
  for (const RecordTag& tag : kRecordTags) {
    if (tag.kind == RecordKind::kThought) return tag.key_line;
  }
  return {};
}

constexpr std::string_view kThought = ThoughtTag();
constexpr std::string_view kLearned = "learned";
constexpr std::string_view kPending = "pending";
constexpr std::string_view kDropped = "dropped";
constexpr std::string_view kForget = "forget";

// One line that ends with its line feed, without its line end.
struct Line {
  std::string_view text;
  std::size_t end;  // just after the line feed
};

// The next whole line from `at`, or nothing when no line feed follows.
bool NextLine(std::string_view bytes, std::size_t at, Line& line) {
  const std::size_t feed = bytes.find('\n', at);
  if (feed == std::string_view::npos) return false;
  std::string_view text = bytes.substr(at, feed - at);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line = {text, feed + 1};
  return true;
}

// Whether a line can be one that a record was written with: never empty,
// never with 0x1A (written as a space), and not the zeros that a crash can
// leave where the system had not yet written the data. A NUL inside a text
// is the text's own.
bool Writable(std::string_view text) {
  return !text.empty() && text.find('\x1a') == std::string_view::npos &&
         text.find_first_not_of('\0') != std::string_view::npos;
}

// A record: a key line and a value line.
struct Record {
  std::string_view key;
  std::string_view value;
  std::size_t end;
  bool Thought() const { return key == kThought; }
};

bool NextRecord(std::string_view bytes, std::size_t at, Record& record) {
  Line key;
  Line value;
  if (!NextLine(bytes, at, key) || !NextLine(bytes, key.end, value)) return false;
  record = {key.text, value.text, value.end};
  return true;
}

std::string Records(std::initializer_list<std::pair<std::string_view, std::string_view>> records) {
  StringSink sink;
  for (const auto& [key, value] : records) WritePhraseRecord(sink, key, value);
  return std::move(sink.bytes());
}

std::string NoteLine(std::string_view step, const PairNote& note) {
  std::string line =
      std::string(step) + " " + std::to_string(note.id) + " " + std::to_string(note.time_ms);
  if (!note.conversation.empty()) line += " " + std::string(note.conversation);
  return line;
}

template <typename Number>
bool TakeNumber(std::string_view& words, Number& number) {
  const std::size_t space = words.find(' ');
  const std::string_view word = words.substr(0, space);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) return false;
  words.remove_prefix(space == std::string_view::npos ? words.size() : space + 1);
  return true;
}

// Reads a note's line after its step's word: "ID MS[ CONVERSATION]".
bool ReadNote(std::string_view words, PairNote& note) {
  if (!TakeNumber(words, note.id) || note.id == 0) return false;
  if (words.empty()) return false;
  const bool more = words.find(' ') != std::string_view::npos;
  if (!TakeNumber(words, note.time_ms)) return false;
  note.conversation = more ? words : std::string_view();
  return true;
}

// How a step goes on after the thought that opens it.
enum class Shape { kNone, kPhraseRecord, kTwoThoughts, kUnknown };

Shape ShapeOf(std::string_view header, JournalOperation& operation) {
  const std::size_t space = header.find(' ');
  const std::string_view word = header.substr(0, space);
  const std::string_view rest =
      space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
  if (word == kLearned && ReadNote(rest, operation.note)) {
    operation.kind = JournalOperation::Kind::kLearned;
    return Shape::kPhraseRecord;
  }
  if (word == kPending && ReadNote(rest, operation.note)) {
    operation.kind = JournalOperation::Kind::kPending;
    return Shape::kTwoThoughts;
  }
  std::string_view id = rest;
  if (word == kDropped && TakeNumber(id, operation.note.id) && id.empty()) {
    operation.kind = JournalOperation::Kind::kDropped;
    return Shape::kNone;
  }
  if (header == kForget) {
    operation.kind = JournalOperation::Kind::kForget;
    return Shape::kTwoThoughts;
  }
  return Shape::kUnknown;
}

// Whether `record` is whole and of the kind a step needs.
bool Fits(const Record& record, bool thought) {
  return Writable(record.key) && Writable(record.value) && record.Thought() == thought;
}

}  // namespace

std::string JournalRecord(std::string_view key, std::string_view reply) {
  return Records({{key, reply}});
}

std::string LearnedRecord(const PairNote& note, std::string_view key, std::string_view reply) {
  return Records({{kThought, NoteLine(kLearned, note)}}) + JournalRecord(key, reply);
}

std::string PendingRecord(const PairNote& note, std::string_view key, std::string_view reply) {
  return Records({{kThought, NoteLine(kPending, note)}, {kThought, key}, {kThought, reply}});
}

std::string DroppedRecord(std::uint64_t id) {
  return Records({{kThought, std::string(kDropped) + " " + std::to_string(id)}});
}

std::string ForgetRecord(std::string_view key, std::string_view reply) {
  return Records({{kThought, kForget}, {kThought, key}, {kThought, reply}});
}

JournalContent ReadJournal(std::string_view bytes) {
  JournalContent content;
  std::size_t at = 0;
  std::size_t line_number = 1;
  std::size_t first_damaged_line = 0;
  Record first;
  while (NextRecord(bytes, at, first)) {
    const std::size_t step_line = line_number;
    JournalOperation operation;
    std::vector<Record> parts;
    bool whole = Writable(first.key) && Writable(first.value);
    if (whole && first.Thought()) {
      const Shape shape = ShapeOf(first.value, operation);
      const std::size_t needed = shape == Shape::kPhraseRecord  ? 1
                                 : shape == Shape::kTwoThoughts ? 2
                                                                : 0;
      whole = shape != Shape::kUnknown;
      std::size_t next = first.end;
      Record part;
      while (parts.size() < needed && NextRecord(bytes, next, part)) {
        parts.push_back(part);
        next = part.end;
      }
      // A step cut short by the end of the bytes is a torn tail.
      if (parts.size() < needed) break;
      for (const Record& record : parts)
        whole = whole && Fits(record, shape == Shape::kTwoThoughts);
      if (whole && shape == Shape::kPhraseRecord) operation.pair = {parts[0].key, parts[0].value};
      if (whole && shape == Shape::kTwoThoughts) operation.pair = {parts[0].value, parts[1].value};
    } else if (whole) {
      operation.kind = JournalOperation::Kind::kLearned;
      operation.pair = {first.key, first.value};
    }
    const std::size_t end = parts.empty() ? first.end : parts.back().end;
    line_number += 2 * (1 + parts.size());
    at = end;
    if (!whole) {
      if (first_damaged_line == 0) first_damaged_line = step_line;
      continue;
    }
    if (first_damaged_line != 0) {
      content.damaged_line = first_damaged_line;
      return content;
    }
    content.operations.push_back(operation);
    content.whole_size = end;
  }
  return content;
}

}  // namespace chatmind
