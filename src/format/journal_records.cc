#include "format/journal_records.h"

#include <utility>

#include "format/mind_writer.h"
#include "io/mind_file.h"

namespace chatmind {
namespace {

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
}  // namespace

std::string JournalRecord(std::string_view key, std::string_view reply) {
  StringSink sink;
  WritePhraseRecord(sink, key, reply);
  return std::move(sink.bytes());
}

JournalContent ReadJournal(std::string_view bytes) {
  JournalContent content;
  std::size_t at = 0;
  std::size_t line_number = 1;
  std::size_t first_damaged_line = 0;
  Line key;
  Line reply;
  while (NextLine(bytes, at, key) && NextLine(bytes, key.end, reply)) {
    if (!Writable(key.text) || !Writable(reply.text)) {
      if (first_damaged_line == 0) first_damaged_line = line_number;
    } else if (first_damaged_line != 0) {
      content.damaged_line = first_damaged_line;
      return content;
    } else {
      content.pairs.push_back({key.text, reply.text});
      content.whole_size = reply.end;
    }
    at = reply.end;
    line_number += 2;
  }
  return content;
}

}  // namespace chatmind
