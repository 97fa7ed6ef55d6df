// The flat map of conversations by id, against std::map, with ids made to
// share their home slots so that clusters form, grow and wrap around the
// end of the table.

#include "conversation_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace chatmind::serve {
namespace {

// An id whose home slot comes from `home` alone (bytes 4 to 7 are the bits
// the map takes its home from) and that `serial` tells apart.
ConversationId MadeId(std::uint32_t home, std::uint32_t serial) {
  char text[33];
  std::snprintf(text, sizeof text, "%08x%02x%02x%02x%02x%016x", serial, home & 0xff,
                (home >> 8) & 0xff, (home >> 16) & 0xff, home >> 24, 0u);
  return *ConversationId::Parse(text);
}

using Map = ConversationMap<std::shared_ptr<int>>;

void ExpectSame(Map& map, const std::map<std::string, int>& model, std::size_t step) {
  ASSERT_EQ(map.size(), model.size()) << "after step " << step;
  std::size_t seen = 0;
  map.ForEach([&](const ConversationId& id, const std::shared_ptr<int>& value) {
    const auto found = model.find(id.Text());
    ASSERT_NE(found, model.end()) << id.Text() << " after step " << step;
    EXPECT_EQ(*value, found->second) << id.Text() << " after step " << step;
    ++seen;
  });
  EXPECT_EQ(seen, model.size()) << "after step " << step;
  for (const auto& [text, value] : model) {
    const std::shared_ptr<int>* found = map.Find(*ConversationId::Parse(text));
    ASSERT_NE(found, nullptr) << text << " after step " << step;
    EXPECT_EQ(**found, value) << text << " after step " << step;
  }
}

TEST(ConversationMapTest, AgreesWithAModelThroughInsertsAndErasures) {
  // Homes near both ends of any table size, so that clusters wrap.
  const std::uint32_t homes[] = {0, 1, 2, 0xffffffff, 0xfffffffe, 0x7fffffff, 12345};
  std::mt19937 random(7);
  Map map;
  std::map<std::string, int> model;
  for (std::size_t step = 0; step < 20000; ++step) {
    // Grows to a few hundred entries, then shrinks and grows again.
    const bool growing = step % 6000 < 4000;
    const ConversationId id =
        MadeId(homes[random() % std::size(homes)], static_cast<std::uint32_t>(random() % 600));
    const std::string text = id.Text();
    if (random() % 10 < (growing ? 7u : 3u)) {
      const int value = static_cast<int>(step);
      const bool inserted = map.Insert(id, std::make_shared<int>(value));
      EXPECT_EQ(inserted, model.emplace(text, value).second) << text << " at step " << step;
    } else {
      const std::shared_ptr<int> erased = map.Erase(id);
      const auto found = model.find(text);
      ASSERT_EQ(erased != nullptr, found != model.end()) << text << " at step " << step;
      if (erased) {
        EXPECT_EQ(*erased, found->second) << text << " at step " << step;
        model.erase(found);
      }
    }
    if (step % 97 == 0) ExpectSame(map, model, step);
  }
  ExpectSame(map, model, 20000);
}

// A crowd that has gone gives its room back, and the few left are found.
TEST(ConversationMapTest, ShrinksWhenMostEntriesGo) {
  Map map;
  for (std::uint32_t serial = 0; serial < 1000; ++serial) {
    ASSERT_TRUE(map.Insert(MadeId(serial * 2654435761u, serial), std::make_shared<int>(serial)));
  }
  const std::size_t crowded = map.capacity();
  for (std::uint32_t serial = 0; serial < 990; ++serial) {
    ASSERT_NE(map.Erase(MadeId(serial * 2654435761u, serial)), nullptr);
  }
  EXPECT_LE(map.capacity(), 64u) << "from " << crowded;
  for (std::uint32_t serial = 990; serial < 1000; ++serial) {
    const std::shared_ptr<int>* found = map.Find(MadeId(serial * 2654435761u, serial));
    ASSERT_NE(found, nullptr) << serial;
    EXPECT_EQ(**found, static_cast<int>(serial));
  }
}

TEST(ConversationMapTest, EmptyMapFindsAndErasesNothing) {
  Map map;
  const ConversationId id = MadeId(0, 1);
  EXPECT_EQ(map.Find(id), nullptr);
  EXPECT_EQ(map.Erase(id), nullptr);
  EXPECT_EQ(map.size(), 0u);
}

}  // namespace
}  // namespace chatmind::serve
