/*
 * Checks FindProfileValue against a table of profile texts, always asking for entry NotClear in
 * section Search. Each case pairs raw content with the expected result, where std::nullopt means
 * no entry was found and differs from a found empty value. The cases cover line ends, letter case,
 * blanks, quotes, comments, duplicate entries and near-miss names.
 */
#include "legacy/profile.h"

#include <gtest/gtest.h>

namespace chatmind {
namespace {

TEST(FindProfileValueTest, Table) {
  // The name only labels a failing case in the test output; content is passed as the whole profile
  // text.
  const struct {
    const char* name;
    std::string content;
    std::optional<std::string> value;
  } cases[] = {
      {"plain", "[Search]\nNotClear=Again.\n", "Again."},
      {"CR LF", "[Search]\r\nNotClear=Again.\r\n", "Again."},
      {"no final line end", "[Search]\nNotClear=Again.", "Again."},
      {"empty value", "[Search]\nNotClear=\n", ""},
      {"no file content", "", std::nullopt},
      {"other section", "[Other]\nNotClear=Again.\n", std::nullopt},
      {"entry before any section", "NotClear=Again.\n[Search]\n", std::nullopt},
      {"names ignore case", "[search]\nNOTCLEAR=Again.\n", "Again."},
      {"blanks trimmed", " [ Search ] \n\t NotClear \t=  Again. \t\n", "Again."},
      {"double quotes unwrapped", "[Search]\nNotClear=\" Again. \"\n", " Again. "},
      {"single quotes unwrapped", "[Search]\nNotClear='Again.'\n", "Again."},
      {"unmatched quotes stay", "[Search]\nNotClear=\"Again.'\n", "\"Again.'"},
      {"a lone quote stays", "[Search]\nNotClear=\"\n", "\""},
      {"comments skipped", "[Search]\n;NotClear=No.\nNotClear=Yes.\n", "Yes."},
      {"first entry wins", "[Search]\nNotClear=1\nNotClear=2\n", "1"},
      {"first entry over sections", "[Search]\nA=1\n[Other]\nNotClear=0\n[Search]\nNotClear=2\n",
       "2"},
      {"equals inside the value", "[Search]\nNotClear=a=b\n", "a=b"},
      {"a line without equals", "[Search]\nNotClear\nNotClear=x\n", "x"},
      {"a longer entry name", "[Search]\nNotClearer=x\n", std::nullopt},
  };
  // Example: in "first entry over sections" the NotClear under [Other] is skipped and the value is
  // "2", from the second [Search] block.
  for (const auto& c : cases) {
    EXPECT_EQ(FindProfileValue(c.content, "Search", "NotClear"), c.value) << c.name;
  }
}

}  // namespace
}  // namespace chatmind
