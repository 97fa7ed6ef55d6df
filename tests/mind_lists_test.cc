/*
 * Checks MindLists directly: Clear returns every file-backed list and the sentence index to a
 * default-built value, Append places another set of lists after its own and shifts the index
 * positions it brings, and AppendPhrasePair keeps its own copies of the texts it is given.
 */
#include "format/mind_lists.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

TEST(MindListsTest, ClearEmptiesEveryListAndTheIndex) {
  MindLists lists;
  for (std::size_t l = 0; l < kFileBackedLists; ++l) lists[static_cast<ListName>(l)].push_back("x");
  lists.SentenceIndex() = {{0, 1, 0}};
  lists.Clear();
  EXPECT_EQ(lists, MindLists());
}

TEST(MindListsTest, AppendRenumbersTheIndexToWhereThePairsLand) {
  MindLists lists = test::ListsOf({"a.", "1", " <ESCAPE>", "e", "b. c.", "2"});
  lists.Append(test::ListsOf({"d.", "3", " (p.)", "r"}));
  EXPECT_EQ(lists.PhraseKeys(), (TextList{"a.", "b. c.", "d."}));
  EXPECT_EQ(lists.PhraseReplies(), (TextList{"1", "2", "3"}));
  EXPECT_EQ(lists.EscapePhrases(), TextList{"e"});
  EXPECT_EQ(lists.ParenKeys(), TextList{"p."});
  // "b. c." yields two entries, both at position 1, with the later sentence listed first; "d."
  // lands at 2 because two phrase pairs were already there before the append.
  EXPECT_EQ(test::EntryTexts(lists), (test::Texts{"a 0.", "c 1.", "b 1.", "d 2."}));
}

TEST(MindListsTest, AppendPhrasePairCopiesBothTexts) {
  MindLists lists;
  {
    const std::string key = "k.";
    const std::string reply = "r";
    // The strings die at the end of this block, so the lists must hold copies rather than views
    // for the checks below to pass.
    lists.AppendPhrasePair(key, reply);
  }
  EXPECT_EQ(lists.PhraseKeys(), TextList{"k."});
  EXPECT_EQ(lists.PhraseReplies(), TextList{"r"});
}

}  // namespace
}  // namespace chatmind
