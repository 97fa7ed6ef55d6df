/*
 * Checks how a conversation's shared value is laid out. Whole puts a token, an end and a step in a
 * fixed head of kHeadSize bytes, follows it with the state and pads with zeros. TokenOf, StepOf,
 * StateOf and EndOf read those parts back. WellFormed decides whether bytes taken from Redis can
 * be read at all.
 */
#include "shared_value.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace chatmind::serve::shared_value {
namespace {

TEST(SharedValueTest, AWholeValueReadsBackWithRoomAfterItsState) {
  const std::string state(1000, 's');
  const std::string value = Whole("0123456789abcdef", "1700000000000-7", state);
  ASSERT_TRUE(WellFormed(value));
  EXPECT_EQ(TokenOf(value), "0123456789abcdef");
  EXPECT_EQ(StepOf(value), "1700000000000-7");
  EXPECT_EQ(StateOf(value), state);
  // The end counts from the value's start, so here it falls just after the head plus 1000 state
  // bytes.
  EXPECT_EQ(EndOf(value), kHeadSize + state.size());
  EXPECT_EQ(value.substr(EndOf(value)), std::string(value.size() - EndOf(value), '\0'));
  EXPECT_GE(value.size() - EndOf(value), 125u) << "room for a few lines";
  EXPECT_TRUE(WellFormed(Opened()));
  EXPECT_EQ(StateOf(Opened()), "");
}

// Whatever Redis holds under a conversation's key, a replica reads no
// further than the value.
TEST(SharedValueTest, DamagedValuesAreNotWellFormed) {
  const std::string good = Whole(NewToken(), "0-0", "state");
  // Overwrites bytes in place without changing the length, so each case spoils one field and
  // nothing else.
  const auto with = [&](std::size_t at, std::string_view bytes) {
    return good.substr(0, at) + std::string(bytes) + good.substr(at + bytes.size());
  };
  // The end field follows the token; the cases make it no number, point it into the head, point it
  // past the value, and break the step after it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"a head cut short", good.substr(0, kHeadSize - 1)},
      {"an end that is no number", with(kTokenSize, "0000004x")},
      {"an end inside the head", with(kTokenSize, "0000003f")},
      {"an end past the value", with(kTokenSize, "ffffffff")},
      {"no step", with(kTokenSize + kEndSize, "x-")},
      {"a value of the layout before, a token and then a step",
       std::string(kTokenSize, '0') + "17000000000-0" + std::string(27, ' ') + "state"},
  };
  for (const auto& [name, value] : cases) EXPECT_FALSE(WellFormed(value)) << name;
}

}  // namespace
}  // namespace chatmind::serve::shared_value
