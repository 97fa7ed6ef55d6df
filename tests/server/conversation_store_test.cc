// The open conversations of a server: ids, the cap, expiry, and the states
// kept over a restart.

#include "conversation_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace chatmind::serve {
namespace {

using std::chrono::seconds;
using test::TempDir;
using test::W;

// Sent in RestoredConversationsGoOnAsIfNeverStopped: the first three go one to each conversation
// so their kept states differ, then all four go to both stores, where a wrongly restored state
// shows as a different reply.
constexpr std::string_view kLines[] = {"Привет!", "Как дела?", "Хорошо.", "Что нового?"};

// Each test gets its own directory with a mind of three prompts and answers. now_ is read once, so
// tests move time by adding seconds to it and never sleep.
class ConversationStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_.Path("bot.mind"),
                     test::MindFile({"Привет!", "Здравствуй!", "Как дела?", "Отлично.",
                                     "Что нового?", "Всё по-старому."}));
    ASSERT_TRUE(mind_.Load(dir_.Path("bot.mind")));
  }

  // Sending a line through With at now_ also counts as the conversation's last use at now_. A
  // missing or closed id fails the test and gives an empty reply.
  std::string Reply(ConversationStore& store, const ConversationId& id, std::string_view text) {
    std::string reply;
    EXPECT_TRUE(store.With(id, now_, [&](Conversation& c) { reply = c.Reply(W(text)); }));
    return reply;
  }

  TempDir dir_;
  Mind mind_;
  Clock::time_point now_ = Clock::now();
};

// Parse takes only 32 lowercase hex digits; the bad texts are empty, one short, one long,
// uppercase, and ending in a non-hex letter or a slash.
TEST_F(ConversationStoreTest, IdsAreRandomHexThatParseBack) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string text = ConversationId::Random().Text();
    ASSERT_EQ(text.size(), 32u);
    ASSERT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    ASSERT_EQ(ConversationId::Parse(text)->Text(), text);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
  const std::string valid(32, 'a');
  for (const std::string& bad :
       {std::string(), std::string(31, 'a'), valid + "a", std::string(32, 'A'),
        std::string(31, 'a') + "g", std::string(31, 'a') + "/"}) {
    EXPECT_FALSE(ConversationId::Parse(bad)) << bad;
  }
}

TEST_F(ConversationStoreTest, ClosedConversationsAreGone) {
  ConversationStore store(mind_, {});
  const auto id = store.Open(now_);
  ASSERT_TRUE(id);
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(Reply(store, *id, "Привет!"), W("Здравствуй!"));
  EXPECT_TRUE(store.Close(*id));
  EXPECT_FALSE(store.Close(*id));
  // With on a closed id returns false and never runs the callback.
  EXPECT_FALSE(store.With(*id, now_, [](Conversation&) { FAIL() << "used after closing"; }));
  EXPECT_EQ(store.size(), 0u);
}

TEST_F(ConversationStoreTest, TheCapRefusesNewConversationsAndKeepsTheOpenOnes) {
  ConversationStore store(mind_, {.max_open = 2, .idle = seconds(10)});
  const auto first = store.Open(now_);
  const auto second = store.Open(now_);
  ASSERT_TRUE(first && second);
  // At the cap of 2, Open returns an empty result rather than closing an open conversation.
  EXPECT_FALSE(store.Open(now_));
  EXPECT_EQ(Reply(store, *first, "Как дела?"), W("Отлично."));
  // Closing one, or expiry, makes room again.
  ASSERT_TRUE(store.Close(*second));
  EXPECT_TRUE(store.Open(now_));
  EXPECT_FALSE(store.Open(now_));
  // Both open conversations were last used at now_, 11 s earlier and past the 10 s limit, so both
  // close.
  EXPECT_EQ(store.Expire(now_ + seconds(11)), 2u);
  EXPECT_TRUE(store.Open(now_ + seconds(11)));
}

TEST_F(ConversationStoreTest, ExpiryClosesOnlyConversationsIdleLongEnoughAndNotInUse) {
  ConversationStore store(mind_, {.max_open = 10, .idle = seconds(10)});
  const auto idle = store.Open(now_);
  const auto used = store.Open(now_);
  const auto busy = store.Open(now_);
  ASSERT_TRUE(idle && used && busy);
  // Being idle exactly 10 s is not yet too long; only idleness past the limit expires.
  EXPECT_EQ(store.Expire(now_ + seconds(10)), 0u);
  ASSERT_TRUE(store.With(*used, now_ + seconds(8), [](Conversation&) {}));
  ASSERT_TRUE(store.With(*busy, now_, [&](Conversation&) {
    // A request still running on a conversation keeps it, however old.
    std::size_t expired = 0;
    // Another thread calls Expire, as a second request would, while this callback still holds
    // busy. At now_ + 12 s, idle has been idle 12 s and goes, used 4 s and stays, and busy stays
    // because it is in use, so one expires.
    std::thread([&] { expired = store.Expire(now_ + seconds(12)); }).join();
    EXPECT_EQ(expired, 1u);
  }));
  EXPECT_FALSE(store.With(*idle, now_, [](Conversation&) {}));
  EXPECT_TRUE(store.With(*used, now_, [](Conversation&) {}));
  EXPECT_TRUE(store.With(*busy, now_, [](Conversation&) {}));
}

TEST_F(ConversationStoreTest, RestoredConversationsGoOnAsIfNeverStopped) {
  ConversationStore before(mind_, {});
  std::vector<ConversationId> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(*before.Open(now_));
  for (std::size_t i = 0; i < ids.size(); ++i) Reply(before, ids[i], kLines[i]);
  // All three were last used at now_, so states kept at now_ + 5 s record each as 5 s idle.
  const std::string states = before.States(now_ + seconds(5));

  // The same mind in another process: a copy loaded from the same file.
  Mind again;
  ASSERT_TRUE(again.Load(dir_.Path("bot.mind")));
  ConversationStore after(again, {.max_open = 10, .idle = seconds(8)});
  ASSERT_TRUE(after.Restore(states, now_));
  EXPECT_EQ(after.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (const std::string_view line : kLines) {
      // Both stores get each line in the same order, so the two copies advance together and each
      // pair of replies must match.
      EXPECT_EQ(Reply(after, ids[i], line), Reply(before, ids[i], line)) << i << " " << line;
    }
  }
  // Each came back as idle as it was: 5 s, so it expires 3 s later.
  ConversationStore idle(again, {.max_open = 10, .idle = seconds(8)});
  ASSERT_TRUE(idle.Restore(states, now_));
  EXPECT_EQ(idle.Expire(now_ + seconds(2)), 0u);
  EXPECT_EQ(idle.Expire(now_ + seconds(4)), ids.size());
}

TEST_F(ConversationStoreTest, RestoreOpensNoMoreThanTheCap) {
  ConversationStore before(mind_, {});
  for (int i = 0; i < 5; ++i) before.Open(now_);
  ConversationStore after(mind_, {.max_open = 3});
  // Five kept conversations against a cap of 3: Restore still succeeds, opens three and leaves the
  // store full.
  ASSERT_TRUE(after.Restore(before.States(now_), now_));
  EXPECT_EQ(after.size(), 3u);
  EXPECT_FALSE(after.Open(now_));
}

TEST_F(ConversationStoreTest, DamagedStatesOpenNothingAndSayWhere) {
  ConversationStore before(mind_, {});
  const auto id = before.Open(now_);
  Reply(before, *id, "Привет!");
  const std::string good = before.States(now_);
  // header is the offset just past the first line, and record the offset just past the
  // conversation's own line of id, number and state size.
  const std::size_t header = good.find('\n') + 1;
  const std::size_t record = good.find('\n', header) + 1;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Each case spoils one part: the header removed, two bytes cut off, the size left out, the id's
  // first character changed, a 0 added before the newline so the size is ten times larger, or
  // three bytes that are no state.
  const Case cases[] = {
      {"no header", good.substr(header), "does not start with"},
      {"cut short", good.substr(0, good.size() - 2), "conversation 1 is cut short"},
      {"no size", good.substr(0, header) + id->Text() + " 0\n", "conversation 1 is cut short"},
      {"bad id", good.substr(0, header) + "x" + good.substr(header + 1), "conversation 1"},
      {"size too large", good.substr(0, record - 1) + "0" + good.substr(record - 1),
       "conversation 1 is cut short"},
      {"not a state", good.substr(0, header) + id->Text() + " 0 3\nabc\n", "conversation "},
  };
  for (const Case& c : cases) {
    ConversationStore after(mind_, {});
    const Status status = after.Restore(c.bytes, now_);
    EXPECT_FALSE(status) << c.name;
    EXPECT_NE(status.message().find(c.message), std::string::npos)
        << c.name << ": " << status.message();
    EXPECT_EQ(after.size(), 0u) << c.name;
  }
  ConversationStore empty(mind_, {});
  // A header with no records is valid and opens nothing.
  EXPECT_TRUE(empty.Restore(good.substr(0, header), now_));
  EXPECT_EQ(empty.size(), 0u);
}

}  // namespace
}  // namespace chatmind::serve
