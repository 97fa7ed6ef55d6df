#ifndef CHATMIND_FORMAT_JOURNAL_RECORDS_H_
#define CHATMIND_FORMAT_JOURNAL_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/mind_lists.h"

// A journal is a mind file: each learned pair is a phrase record as a save
// writes it, so that what reads mind files reads a journal. What else the
// journal keeps rides in thought records (" <THOUGHT>"), which a mind
// file's reader drops: a note before a learned pair (its id, when, and the
// conversation that taught it), and the steps that are no learned pair —
// a pair held for review, one dropped from review, a pair forgotten. The
// texts of those go in thoughts too, so that no reader learns them.
namespace chatmind {

// What the journal records of a taught pair beside its texts.
struct PairNote {
  std::uint64_t id = 0;
  // Milliseconds since the epoch; 0 when not known.
  std::int64_t time_ms = 0;
  // The label of the conversation that taught it; may be empty.
  std::string_view conversation;
};

// One step of a journal, as recorded.
struct JournalOperation {
  enum class Kind {
    kLearned,  // the pair was learned
    kPending,  // the pair was held for review
    kDropped,  // the pending pair `note.id` was dropped (rejected)
    kForget,   // every pair with the key and reply was forgotten
  };
  Kind kind = Kind::kLearned;
  // kLearned (id 0 for a bare phrase record), kPending; kDropped the id.
  PairNote note;
  // kLearned, kPending, kForget: views into the journal's bytes.
  PhrasePair pair;

  friend bool operator==(const JournalOperation& a, const JournalOperation& b) {
    return a.kind == b.kind && a.note.id == b.note.id && a.note.time_ms == b.note.time_ms &&
           a.note.conversation == b.note.conversation && a.pair.key == b.pair.key &&
           a.pair.reply == b.pair.reply;
  }
};

// The records of each step, each line ended by CR LF; a line feed or 0x1A
// byte in a text is written as a space, as a save writes it. JournalRecord
// is a learned pair without a note, as journals held them before notes.
std::string JournalRecord(std::string_view key, std::string_view reply);
std::string LearnedRecord(const PairNote& note, std::string_view key, std::string_view reply);
std::string PendingRecord(const PairNote& note, std::string_view key, std::string_view reply);
std::string DroppedRecord(std::uint64_t id);
std::string ForgetRecord(std::string_view key, std::string_view reply);

// What a journal's bytes hold.
struct JournalContent {
  // The steps of the whole records, in order.
  std::vector<JournalOperation> operations;
  // Where the last whole step ends: what comes after it is one that a crash
  // cut short, or the damage that one left.
  std::size_t whole_size = 0;
  // The first line (from 1) of a damaged record, or of a step that is not
  // one this version writes, that whole records follow, which no crash of
  // an appending writer leaves; 0 when there is none.
  std::size_t damaged_line = 0;
};

// Reads a journal. A record is two lines, each ended by a line feed (with
// or without a carriage return before it), neither empty, of NUL bytes
// only, or holding a 0x1A byte, which no record is written with.
JournalContent ReadJournal(std::string_view bytes);

}  // namespace chatmind

#endif  // CHATMIND_FORMAT_JOURNAL_RECORDS_H_
