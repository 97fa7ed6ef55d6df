// The plain text operations of the reference engine, which the
// differential tests trust.
#include "reference/plain_text.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/test_support.h"

namespace chatmind::reference {
namespace {

using test::W;

// One row checks both ContainsAll and CountShared on the same pair, with a tested against b.
struct ListPairCase {
  const char* name;
  StringList a;
  StringList b;
  bool contains_all;
  std::size_t shared;
};

// Trace: {да, да} against {да} gives 2, because CountShared counts each word of a found in b,
// repeats included. ContainsAll asks only that every word of a be in b, so an empty a passes even
// against an empty b.
TEST(WordListsTest, ContainsAllAndCountShared) {
  const ListPairCase cases[] = {
      {"empty a", {}, {W("да")}, true, 0},
      {"both empty", {}, {}, true, 0},
      {"empty b", {W("да")}, {}, false, 0},
      {"a repeated word counts each time", {W("да"), W("да")}, {W("да")}, true, 2},
      {"one word missing", {W("да"), W("нет")}, {W("да")}, false, 1},
      {"order does not matter", {"b", "a"}, {"a", "b", "c"}, true, 2},
      {"whole words only", {W("музык")}, {W("музыку")}, false, 0},
      {"byte for byte, no case folding", {W("Да")}, {W("да")}, false, 0},
  };
  for (const ListPairCase& c : cases) {
    EXPECT_EQ(ContainsAll(c.a, c.b), c.contains_all) << c.name;
    EXPECT_EQ(CountShared(c.a, c.b), c.shared) << c.name;
  }
}

// The outputs start non-empty on purpose: SeparateIgnored appends to them rather than replacing
// them.
TEST(WordListsTest, SeparateIgnoredKeepsOrderAndRepetitions) {
  StringList significant = {"s"};
  StringList ignored = {"i"};
  SeparateIgnored({W("я"), W("знаю"), W("я")}, {W("я")}, significant, ignored);
  EXPECT_EQ(significant, (StringList{"s", W("знаю")}));
  EXPECT_EQ(ignored, (StringList{"i", W("я"), W("я")}));
}

// The ignore list catches only byte-equal words: «Ты» there leaves «ты» significant.
TEST(WordListsTest, SeparateIgnoredComparesAsStored) {
  StringList significant;
  StringList ignored;
  SeparateIgnored({W("ты"), W("я")}, {W("Ты"), W("я")}, significant, ignored);
  EXPECT_EQ(significant, StringList{W("ты")});
  EXPECT_EQ(ignored, StringList{W("я")});
}

// Gives the index of the first match, so 1 rather than 2. An empty string is found only where an
// element is empty.
TEST(FindStringTest, FirstEqualElementOrMinusOne) {
  EXPECT_EQ(FindString("a", StringList{}), -1);
  EXPECT_EQ(FindString("b", StringList{"a", "b", "b"}), 1);
  EXPECT_EQ(FindString("", StringList{"a"}), -1);
  EXPECT_EQ(FindString(W("привет."), StringList{W("Привет.")}), -1)
      << "comparison is case-sensitive";
}

TEST(NumberToTextTest, Table) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(305), "305");
  EXPECT_EQ(NumberToText(-5), "-5");
}

// The rows cover these rules: leading space, tab and newline are skipped; parsing stops at the
// first non-digit; a sign must be followed directly by digits. Anything else before the digits
// gives 0. Values out of range clamp to INT_MAX or INT_MIN, so 2147483648 clamps while -2147483648
// fits exactly.
TEST(TextToNumberTest, Table) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"12", 12},
      {"12?", 12},
      {" 7", 7},
      {"\t\n7", 7},
      {"-3", -3},
      {"+3", 3},
      {"- 3", 0},
      {"x12", 0},
      {"", 0},
      {"--3", 0},
      {"\xA0"
       "5",
       0},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace chatmind::reference
