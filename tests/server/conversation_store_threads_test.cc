// Requests from many threads at once on one store: opening, replying,
// closing, expiring and keeping states. Built with ThreadSanitizer as well
// (the "threads" label), where any data race fails it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "conversation_store.h"
#include "support/test_support.h"

namespace chatmind::serve {
namespace {

TEST(ConversationStoreThreadsTest, RequestsOnManyThreadsKeepEveryConversationWhole) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("bot.mind"),
                   test::MindFile({"Привет!", "Здравствуй!", "Как дела?", "Отлично."}));
  Mind mind;
  ASSERT_TRUE(mind.Load(dir.Path("bot.mind")));
  constexpr std::size_t kCap = 40;
  ConversationStore store(mind, {.max_open = kCap, .idle = std::chrono::seconds(1)});
  const std::string lines[] = {test::W("Привет!"), test::W("Как дела?"), test::W("Ну и ну.")};

  std::atomic<bool> done{false};
  std::atomic<int> replies{0};
  const auto requests = [&](unsigned seed) {
    std::mt19937 random(seed);
    std::vector<ConversationId> mine;
    for (int i = 0; i < 2000; ++i) {
      const auto now = Clock::now();
      if (mine.empty() || random() % 8 == 0) {
        if (const auto id = store.Open(now)) mine.push_back(*id);
      } else if (random() % 16 == 0) {
        store.Close(mine.back());
        mine.pop_back();
      } else {
        const ConversationId& id = mine[random() % mine.size()];
        store.With(id, now, [&](Conversation& conversation) {
          EXPECT_FALSE(conversation.Reply(lines[random() % 3]).empty());
          ++replies;
        });
      }
      EXPECT_LE(store.size(), kCap);
    }
  };
  // Expiry, and the states a stop keeps, while the requests run.
  std::thread keeper([&] {
    while (!done) {
      store.Expire(Clock::now() + std::chrono::milliseconds(990));
      const std::string states = store.States(Clock::now());
      ConversationStore copy(mind, {.max_open = kCap});
      EXPECT_TRUE(copy.Restore(states, Clock::now()));
    }
  });
  std::vector<std::thread> threads;
  for (unsigned seed = 1; seed <= 4; ++seed) threads.emplace_back(requests, seed);
  for (std::thread& thread : threads) thread.join();
  done = true;
  keeper.join();
  EXPECT_GT(replies.load(), 0);
}

}  // namespace
}  // namespace chatmind::serve
