/*
 * Tests that each TextList keeps valid texts of its own across copying, assignment, clearing,
 * growth, shared blocks and reordering.
 */
#include "text/text_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace chatmind {
namespace {

TEST(TextListTest, CopiesKeepTheirOwnTexts) {
  TextList original = {"a", ""};
  TextList copy = original;
  // Both append to what was one block; neither may overwrite the other.
  original.push_back("from original");
  copy.push_back("from copy");
  EXPECT_EQ(original, (TextList{"a", "", "from original"}));
  EXPECT_EQ(copy, (TextList{"a", "", "from copy"}));
  // After assignment the copy must hold its own texts, so clearing the original leaves it whole.
  copy = original;
  original.clear();
  EXPECT_EQ(copy, (TextList{"a", "", "from original"})) << "a copy outlives the original's clear";
}

TEST(TextListTest, TextsSurviveGrowth) {
  TextList list;
  // 2000 texts with lengths cycling from 0 to 299 make the list grow many times, and each text is
  // read back afterwards.
  for (std::size_t i = 0; i < 2000; ++i) list.push_back(std::string(i % 300, 'x'));
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(list[i], std::string(i % 300, 'x')) << i;
}

TEST(TextListTest, SharedBlocksLiveAsLongAsAnyListViewsThem) {
  TextList appended;
  {
    const auto block = std::make_shared<const std::string>("key\nreply\n");
    TextList loaded;
    // The list views "key" (bytes 0 to 2) and "reply" (bytes 4 to 8) of the block. The local
    // pointer and loaded both end with the scope, so only appended keeps the block alive.
    loaded.AppendShared(std::string_view(*block).substr(0, 3), block);
    loaded.AppendShared(std::string_view(*block).substr(4, 5), block);
    appended.push_back("first");
    appended.Append(loaded);
  }
  EXPECT_EQ(appended, (TextList{"first", "key", "reply"}));
}

TEST(TextListTest, ReorderKeepsTheTexts) {
  TextList list = {"a", "b", "c"};
  // Position i takes the text at 2 - i, so a b c becomes c b a; the push that follows shows the
  // list still appends after reordering.
  list.SetOrder(list.ReorderedViews([](std::size_t i) { return 2 - i; }));
  EXPECT_EQ(list, (TextList{"c", "b", "a"}));
  list.push_back("d");
  EXPECT_EQ(list.back(), "d");
}

}  // namespace
}  // namespace chatmind
