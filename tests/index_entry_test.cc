/*
 * Checks that MakeIndexEntry puts a space and the position before a text's final mark; a space
 * already there stays, so two come before the 7.
 */
#include "text/index_entry.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::W;

TEST(MakeIndexEntryTest, InsertsSpaceAndPositionBeforeTerminator) {
  EXPECT_EQ(MakeIndexEntry(W("Как дела?"), 12), W("Как дела 12?"));
  EXPECT_EQ(MakeIndexEntry(W("Ок."), 0), W("Ок 0."));
  EXPECT_EQ(MakeIndexEntry(W("Да !"), 7), W("Да  7!"));
}

}  // namespace
}  // namespace chatmind
