/*
 * Tests the journal's records. JournalRecord and the step records (learned, pending, dropped,
 * forget) write CRLF-ended lines. ReadJournal reads these back into pairs and operations, along
 * with where the whole records end and the first damaged line. A torn tail, trailing zeros or an
 * unknown step at the end is cut off without damage, while the same bytes before whole records
 * count as damage. ReadMindContent on the same bytes sees only the learned pairs.
 */
#include "format/journal_records.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format/mind_reader.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using test::LearnedIn;
using test::Pairs;

TEST(JournalRecordsTest, ARecordReadsBackAsThePairItWasWrittenFor) {
  const std::string bytes = JournalRecord("Key.", "Reply?") + JournalRecord(test::W("Ключ."), "x");
  // Each record is its key line and then its reply line, each ended by CR LF.
  EXPECT_EQ(bytes, "Key.\r\nReply?\r\n" + test::W("Ключ.") + "\r\nx\r\n");
  const JournalContent content = ReadJournal(bytes);
  EXPECT_EQ(LearnedIn(content), (Pairs{{"Key.", "Reply?"}, {test::W("Ключ."), "x"}}));
  EXPECT_EQ(content.whole_size, bytes.size());
  // A damaged_line of 0 means no damage was found.
  EXPECT_EQ(content.damaged_line, 0u);
}

// Bytes that would split or end the line are written as a save writes
// them, so that a journal and a saved file agree.
TEST(JournalRecordsTest, LineBreakingBytesBecomeSpacesAsInASave) {
  EXPECT_EQ(JournalRecord("a\nb", "c\x1a"), "a b\r\nc \r\n");
}

struct JournalCase {
  const char* name;
  std::string bytes;
  Pairs pairs;             // the whole records read
  std::size_t whole_size;  // where the whole records end
  std::size_t damaged_line;
};

const std::string kRecord = "k.\r\nr.\r\n";  // 8 bytes
const std::string kOther = "x.\r\ny.\r\n";   // 8 bytes
const Pairs kOne = {{"k.", "r."}};
const Pairs kTwo = {{"k.", "r."}, {"x.", "y."}};

TEST(JournalRecordsTest, TornAndDamagedJournals) {
  // A tail that does not finish a record leaves whole_size at 8, the end of kRecord. «line feeds
  // alone» shows that bare LF endings also make a whole record of 6 bytes.
  const JournalCase cases[] = {
      {"empty", "", {}, 0, 0},
      {"whole records", kRecord + kOther, kTwo, 16, 0},
      {"line feeds alone", "k.\nr.\n", kOne, 6, 0},
      {"torn in the key line", kRecord + "x", kOne, 8, 0},
      {"torn after the key line", kRecord + "x.\r\n", kOne, 8, 0},
      {"torn in the value line", kRecord + "x.\r\ny", kOne, 8, 0},
      {"value line without its line feed", kRecord + "x.\r\ny.\r", kOne, 8, 0},
      {"zeros after the last record", kRecord + std::string(40, '\0'), kOne, 8, 0},
      {"zeros in whole lines at the end", kRecord + std::string(3, '\0') + "\n\n", kOne, 8, 0},
      {"an empty key line at the end", kRecord + "\r\ny.\r\n", kOne, 8, 0},
      {"a 0x1A byte at the end", kRecord + "x\x1a.\r\ny.\r\n", kOne, 8, 0},
      {"a NUL inside a text is the text's",
       std::string("k\0.\r\nr.\r\n", 9),
       {{std::string("k\0.", 3), "r."}},
       9,
       0},
      {"zeros before whole records", kRecord + std::string(5, '\0') + "\r\n\r\n" + kOther, kOne, 8,
       3},
      {"an empty value line before whole records", "k.\r\n\r\n" + kOther, {}, 0, 1},
      {"damage first, then torn", std::string("\0\n\0\n", 4) + "x.\r\n", {}, 0, 0},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalContent content = ReadJournal(c.bytes);
    EXPECT_EQ(content.damaged_line, c.damaged_line);
    // Once damage is reported, the pairs and size are left unchecked.
    if (c.damaged_line != 0) continue;
    EXPECT_EQ(LearnedIn(content), c.pairs);
    EXPECT_EQ(content.whole_size, c.whole_size);
  }
}

// Every step the journal keeps reads back as it was written, with its
// note; the texts of a step that is no learned pair ride in thoughts, which
// a mind file's reader drops.
TEST(JournalRecordsTest, EveryStepReadsBackAsItWasWritten) {
  using Kind = JournalOperation::Kind;
  const PairNote note{7, 1765600000123, "5f3a 9c"};
  const std::string bytes = LearnedRecord(note, "k.", "r.") +
                            PendingRecord({8, 5, ""}, "p.", "q.") + DroppedRecord(8) +
                            ForgetRecord("k.", "r.") + JournalRecord("a.", "b.");
  const JournalContent content = ReadJournal(bytes);
  ASSERT_EQ(content.damaged_line, 0u);
  EXPECT_EQ(content.whole_size, bytes.size());
  // A dropped step keeps only the first number of its note, and a forget step has an empty note. A
  // plain JournalRecord reads back as a learned step with an empty note.
  const std::vector<JournalOperation> expected = {
      {Kind::kLearned, note, {"k.", "r."}}, {Kind::kPending, {8, 5, ""}, {"p.", "q."}},
      {Kind::kDropped, {8, 0, ""}, {}},     {Kind::kForget, {}, {"k.", "r."}},
      {Kind::kLearned, {}, {"a.", "b."}},
  };
  EXPECT_EQ(content.operations, expected);
  EXPECT_EQ(ReadMindContent(bytes).PhraseKeys(), (TextList{"k.", "a."}))
      << "a mind file's reader sees the learned pairs alone";
}

TEST(JournalRecordsTest, StepsTornAndDamaged) {
  // The pending step ends with its 8-byte pair «p.\r\nq.\r\n», so cutting 8 bytes leaves its first
  // record alone. The torn step is then dropped, leaving one step and a whole_size of 8.
  const std::string pending = PendingRecord({3, 1, "c"}, "p.", "q.");
  const std::string unknown = " <THOUGHT>\r\nsomething new 1\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::size_t steps;
    std::size_t whole_size;
    std::size_t damaged_line;
  } cases[] = {
      {"a step cut after its first record", kRecord + pending.substr(0, pending.size() - 8), 1, 8,
       0},
      {"a learned note without its pair",
       kRecord + LearnedRecord({4, 1, ""}, "k.", "r.").substr(0, 30), 1, 8, 0},
      {"a step this version does not know, at the end", kRecord + unknown, 1, 8, 0},
      {"a step this version does not know, before whole ones", kRecord + unknown + kOther, 0, 0, 3},
      {"a pending pair whose texts are no thoughts",
       " <THOUGHT>\r\npending 3 1\r\n" + kRecord + kOther + kOther, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalContent content = ReadJournal(c.bytes);
    EXPECT_EQ(content.damaged_line, c.damaged_line);
    if (c.damaged_line != 0) continue;
    EXPECT_EQ(content.operations.size(), c.steps);
    EXPECT_EQ(content.whole_size, c.whole_size);
  }
}

}  // namespace
}  // namespace chatmind
