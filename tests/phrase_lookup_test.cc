#include "index/phrase_lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reference/plain_lookups.h"

namespace chatmind {
namespace {

// Keys of one pair and of several, replies that repeat.
class FivePhrasePairsTest : public testing::Test {
 protected:
  FivePhrasePairsTest() { lookup.Update(keys, replies); }

  const TextList keys = {"a", "a", "x", "a", "a"};
  const TextList replies = {"0", "b", "y", "3", "b"};
  PhraseLookup lookup;
};

// Both lookups of a pair: the plain scan and the hash table.
TEST_F(FivePhrasePairsTest, PairLookupAgreesWithThePlainScan) {
  const struct {
    const char* name;
    std::string key;
    std::string reply;
    std::ptrdiff_t last_position;
  } cases[] = {
      {"the last of two equal pairs", "a", "b", 4},
      {"key and reply at different positions", "x", "b", -1},
      {"a reply is no key", "b", "a", -1},
      {"an unknown key", "z", "y", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reference::FindPair(c.key, c.reply, keys, replies), c.last_position) << c.name;
    EXPECT_EQ(lookup.Contains(keys, replies, c.key, c.reply), c.last_position != -1) << c.name;
  }
  EXPECT_EQ(reference::FindPair("a", "b", {}, {}), -1);
}

// Short chains of pairs are walked and long ones found in a table; every
// length around the change answers as the plain scan, whether the pairs
// came at once or one by one, between other keys' pairs.
TEST(PhraseLookupTest, PairLookupAgreesWithThePlainScanForEveryChainLength) {
  for (const std::size_t length : {1, 2, 7, 8, 9, 10, 11, 40}) {
    for (const bool one_by_one : {false, true}) {
      TextList keys;
      TextList replies;
      PhraseLookup lookup;
      for (std::size_t i = 0; i < length; ++i) {
        keys.push_back("k");
        // Every third reply repeats an earlier one.
        replies.push_back("r" + std::to_string(i % 3 == 2 ? i - 1 : i));
        keys.push_back("other" + std::to_string(i % 2));
        replies.push_back("r" + std::to_string(i));
        if (one_by_one) lookup.Update(keys, replies);
      }
      lookup.Update(keys, replies);
      for (std::size_t i = 0; i <= length + 1; ++i) {
        for (const char* key : {"k", "other0", "z"}) {
          const std::string reply = "r" + std::to_string(i);
          EXPECT_EQ(lookup.Contains(keys, replies, key, reply),
                    reference::FindPair(key, reply, keys, replies) != -1)
              << "chain of " << length << (one_by_one ? " one by one" : "") << ": " << key << " "
              << reply;
        }
      }
    }
  }
}

// A key's pairs are offered in list order, each once, from whichever
// position they begin.
TEST_F(FivePhrasePairsTest, FirstAcceptedWalksTheKeysPairsInOrder) {
  const struct {
    const char* name;
    std::string key;
    std::set<std::string_view> accepted;
    std::optional<std::size_t> position;
  } cases[] = {
      {"the first pair", "a", {"0", "b", "3"}, 0},
      {"a reply two pairs share", "a", {"b"}, 1},
      {"past the first", "a", {"3"}, 3},
      {"none accepted", "a", {}, std::nullopt},
      {"a key of one pair", "x", {"y"}, 2},
      {"a key of one pair, not accepted", "x", {"0"}, std::nullopt},
      {"an unknown key", "z", {"0", "b", "3", "y"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> offered;
    const AcceptReply accept = [&](std::string_view reply) {
      offered.push_back(reply);
      return c.accepted.contains(reply);
    };
    EXPECT_EQ(lookup.FirstAccepted(keys, replies, c.key, accept), c.position) << c.name;
    EXPECT_LE(offered.size(), keys.size()) << c.name;
  }
}

TEST(PhraseLookupTest, PairsAddedOneByOneAreFoundInOrder) {
  TextList keys;
  TextList replies;
  PhraseLookup lookup;
  for (const char* reply : {"1", "2", "3"}) {
    keys.push_back("k");
    replies.push_back(reply);
    lookup.Update(keys, replies);
  }
  EXPECT_TRUE(lookup.Contains(keys, replies, "k", "3"));
  std::set<std::string_view> given = {"1", "3"};
  const AcceptReply fresh = [&given](std::string_view reply) { return !given.contains(reply); };
  EXPECT_EQ(lookup.FirstAccepted(keys, replies, "k", fresh), 1u);
  given.insert("2");
  EXPECT_EQ(lookup.FirstAccepted(keys, replies, "k", fresh), std::nullopt);
}

// Keys hashed on threads, for a lookup that is empty and for one that
// holds pairs already: every pair is found, at the same first position as
// a lookup that hashed them on this thread finds it.
TEST(PhraseLookupTest, KeysHashedOnThreadsFindTheSamePairs) {
  TextList keys;
  TextList replies;
  for (std::size_t i = 0; i < 50000; ++i) {
    // A key of hundreds of pairs, whose pairs the lookup keeps in its table.
    keys.push_back(i % 100 == 0 ? "hot" : "k" + std::to_string(i % 20000));
    replies.push_back("r" + std::to_string(i % 700));
  }
  PhraseLookup alone;
  alone.Update(keys, replies);
  for (const std::size_t held : {std::size_t{0}, std::size_t{12345}}) {
    TextList first_keys;
    TextList first_replies;
    for (std::size_t i = 0; i < held; ++i) {
      first_keys.push_back(keys[i]);
      first_replies.push_back(replies[i]);
    }
    PhraseLookup threaded;
    threaded.Update(first_keys, first_replies);
    threaded.Update(keys, replies, 3);
    ASSERT_EQ(threaded.size(), keys.size());
    const AcceptReply any = [](std::string_view) { return true; };
    for (std::size_t i = 0; i < keys.size(); i += 7) {
      ASSERT_TRUE(threaded.Contains(keys, replies, keys[i], replies[i])) << held << " held, " << i;
      ASSERT_EQ(threaded.FirstAccepted(keys, replies, keys[i], any),
                alone.FirstAccepted(keys, replies, keys[i], any))
          << held << " held, " << i;
    }
    EXPECT_FALSE(threaded.Contains(keys, replies, "k1", "r0")) << held << " held";
    EXPECT_FALSE(threaded.Contains(keys, replies, "hot", "r1")) << held << " held";
  }
}

}  // namespace
}  // namespace chatmind
