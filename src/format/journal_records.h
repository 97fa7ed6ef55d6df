#ifndef CHATMIND_FORMAT_JOURNAL_RECORDS_H_
#define CHATMIND_FORMAT_JOURNAL_RECORDS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/mind_lists.h"

namespace chatmind {

// The journal's record of the learned pair (key, reply): a phrase record
// as a save writes it, key line and value line, each ended by CR LF.
std::string JournalRecord(std::string_view key, std::string_view reply);

// What a journal's bytes hold.
struct JournalContent {
  // The pairs of the whole records, in order, as views into the bytes.
  std::vector<PhrasePair> pairs;
  // Where the last whole record ends: what comes after it is a record that
  // a crash cut short, or the damage that one left.
  std::size_t whole_size = 0;
  // The first line (from 1) of a damaged record that whole records follow,
  // which no crash of an appending writer leaves; 0 when there is none.
  std::size_t damaged_line = 0;
};

// Reads a journal. A record is two lines, each ended by a line feed (with
// or without a carriage return before it), neither empty, of NUL bytes
// only, or holding a 0x1A byte, which no record is written with.
JournalContent ReadJournal(std::string_view bytes);

}  // namespace chatmind

#endif  // CHATMIND_FORMAT_JOURNAL_RECORDS_H_
