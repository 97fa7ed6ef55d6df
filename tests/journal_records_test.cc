#include "format/journal_records.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::Copies;
using test::Pairs;

TEST(JournalRecordsTest, ARecordReadsBackAsThePairItWasWrittenFor) {
  const std::string bytes = JournalRecord("Key.", "Reply?") + JournalRecord(test::W("Ключ."), "x");
  EXPECT_EQ(bytes, "Key.\r\nReply?\r\n" + test::W("Ключ.") + "\r\nx\r\n");
  const JournalContent content = ReadJournal(bytes);
  EXPECT_EQ(Copies(content.pairs), (Pairs{{"Key.", "Reply?"}, {test::W("Ключ."), "x"}}));
  EXPECT_EQ(content.whole_size, bytes.size());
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
    if (c.damaged_line != 0) continue;
    EXPECT_EQ(Copies(content.pairs), c.pairs);
    EXPECT_EQ(content.whole_size, c.whole_size);
  }
}

}  // namespace
}  // namespace chatmind
