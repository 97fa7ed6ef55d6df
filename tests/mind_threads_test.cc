// Many conversations reply and learn from several threads while loads and
// saves run on their mind. Built with ThreadSanitizer as well (the
// "threads" label), where any data race fails it. At the end every pair a
// conversation learned is in the mind exactly once, beside every loaded
// pair once per load.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chatmind/mind.hpp"
#include "format/mind_reader.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::W;
using Pair = std::pair<std::string, std::string>;

constexpr int kThreads = 4;
constexpr int kConversationsPerThread = 6;
constexpr int kRepliesPerThread = 1500;
// Loads and saves that run while replies do: the threads reply on until
// this many have ended.
constexpr int kMaintenanceRounds = 12;

// A mind file of `pairs` phrase pairs named by `tag`, with rules and stock
// phrases. Its replies end in «!», which no user line here does, so that
// no learned pair is one of its pairs.
std::string MindFile(const std::string& tag, int pairs) {
  std::string file;
  for (int i = 0; i < pairs; ++i) {
    file += tag + std::to_string(i) + W(" как дела у тебя?\r\nОтвет ") + tag + std::to_string(i) +
            "!\r\n";
  }
  file += W(" (погода?)\r\nСолнечно!\r\n {ты?}\r\nЯ бот!\r\n <IGNORED>\r\nты\r\n");
  file += W(" <QUESTION>\r\nкак\r\n <ESCAPE>\r\nДавай о другом!\r\n <INITIAL>\r\nО чём ты?!\r\n");
  return file;
}

// Lines from a few words, so that conversations say the same things and
// meet the same replies: the same pair is often learned in several threads
// at once.
std::string UserLine(std::mt19937& random) {
  static const std::vector<std::string> words = {
      W("как"), W("дела"), W("у"), W("тебя"), W("погода"), W("ты"), W("привет"), "a1", "b2"};
  std::string line;
  const int count = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < count; ++i) line += (i ? " " : "") + words[random() % words.size()];
  return line + (random() % 2 ? "?" : ".");
}

std::multiset<Pair> PhrasePairsIn(const std::string& path) {
  const MindLists lists = ReadMindContent(ReadBytes(path));
  std::multiset<Pair> pairs;
  for (std::size_t i = 0; i < lists.PhraseKeys().size(); ++i) {
    pairs.emplace(lists.PhraseKeys()[i], lists.PhraseReplies()[i]);
  }
  return pairs;
}

TEST(MindThreadsTest, RepliesLearnEachPairOnceWhileLoadsAndSavesRun) {
  TempDir dir;
  const std::string base = dir.Path("base.mind");
  const std::string extra = dir.Path("extra.mind");
  test::WriteBytes(base, MindFile("b", 40));
  test::WriteBytes(extra, MindFile("e", 10));
  Mind mind;
  ASSERT_TRUE(mind.Load(base));

  std::vector<std::vector<Pair>> learned(kThreads);
  std::atomic<int> running = kThreads;
  std::atomic<int> rounds_done = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&mind, &learned, &running, &rounds_done, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      std::vector<Conversation> conversations;
      for (int c = 0; c < kConversationsPerThread; ++c) {
        conversations.emplace_back(mind);
        conversations.back().SetExplaining(Explaining::kOn);
      }
      for (int r = 0; r < kRepliesPerThread || rounds_done < kMaintenanceRounds; ++r) {
        Conversation& conversation = conversations[random() % conversations.size()];
        conversation.Reply(UserLine(random));
        const ReplyExplanation& explanation = conversation.LastExplanation();
        if (explanation.learned) {
          learned[t].emplace_back(explanation.learned_key, explanation.learned_reply);
        }
      }
      --running;
    });
  }
  int loads_of_extra = 0;
  for (int round = 0; running > 0; ++round) {
    if (round % 2 == 0) {
      ASSERT_TRUE(mind.Load(extra));
      ++loads_of_extra;
    } else {
      ASSERT_TRUE(mind.Save(dir.Path("round-" + std::to_string(round % 4) + ".mind")));
    }
    ++rounds_done;
  }
  for (std::thread& thread : threads) thread.join();
  const std::string saved = dir.Path("final.mind");
  ASSERT_TRUE(mind.Save(saved));

  std::multiset<Pair> expected = PhrasePairsIn(base);
  const std::multiset<Pair> extra_pairs = PhrasePairsIn(extra);
  for (int load = 0; load < loads_of_extra; ++load) {
    expected.insert(extra_pairs.begin(), extra_pairs.end());
  }
  std::set<Pair> distinct_learned;
  std::size_t learned_count = 0;
  for (const std::vector<Pair>& pairs : learned) {
    for (const Pair& pair : pairs) {
      EXPECT_TRUE(distinct_learned.insert(pair).second)
          << "learned twice: " << pair.first << " -> " << pair.second;
      expected.insert(pair);
      ++learned_count;
    }
  }
  EXPECT_GT(learned_count, 100u) << "too little was learned to tell anything";
  EXPECT_TRUE(PhrasePairsIn(saved) == expected)
      << "the saved mind holds " << PhrasePairsIn(saved).size() << " pairs, expected "
      << expected.size();
}

// With a journal, saves to the mind file start it afresh while replies
// append to it. The mind opened again afterwards from the file and the
// journal is the one that ran: it saves the same bytes, every learned pair
// once.
class JournalThreadsTest : public ::testing::TestWithParam<JournalSync> {};

TEST_P(JournalThreadsTest, TheReopenedMindIsTheOneThatRanWhileSavesStartedTheJournalAfresh) {
  TempDir dir;
  const std::string home = dir.Path("home.mind");
  test::WriteBytes(home, MindFile("h", 40));
  JournalOptions journal;
  journal.sync = GetParam();
  journal.interval = std::chrono::milliseconds(2);
  std::string running_bytes;
  std::set<Pair> learned;
  {
    Mind mind;
    ASSERT_TRUE(mind.Open(home, journal));
    std::atomic<int> rounds_done = 0;
    std::vector<std::vector<Pair>> learned_by(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&mind, &learned_by, &rounds_done, t] {
        std::mt19937 random(static_cast<unsigned>(t));
        Conversation conversation(mind);
        conversation.SetExplaining(Explaining::kOn);
        // Bounded: replies that write no file learn fast enough to grow the
        // mind, and with it every save, without end.
        for (int r = 0; r < kRepliesPerThread / 4 ||
                        (rounds_done < kMaintenanceRounds && r < 2 * kRepliesPerThread);
             ++r) {
          conversation.Reply(UserLine(random) + std::to_string(r % 50));
          const ReplyExplanation& explanation = conversation.LastExplanation();
          if (explanation.learned) {
            learned_by[t].emplace_back(explanation.learned_key, explanation.learned_reply);
          }
        }
      });
    }
    for (int round = 0; round < kMaintenanceRounds; ++round) {
      const std::string path = round % 3 == 2 ? dir.Path("elsewhere.mind") : home;
      ASSERT_TRUE(mind.Save(path)) << mind.Save(path).message();
      ++rounds_done;
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<Pair>& pairs : learned_by) learned.insert(pairs.begin(), pairs.end());
    const std::string running = dir.Path("running.mind");
    ASSERT_TRUE(mind.Save(running));
    running_bytes = ReadBytes(running);
    EXPECT_TRUE(mind.JournalStatus());
  }
  Mind reopened;
  ASSERT_TRUE(reopened.Open(home, journal));
  const std::string saved = dir.Path("reopened.mind");
  ASSERT_TRUE(reopened.Save(saved));
  EXPECT_TRUE(ReadBytes(saved) == running_bytes) << "the reopened mind saves other bytes";
  std::multiset<Pair> expected = PhrasePairsIn(dir.Path("reopened.mind"));
  for (const Pair& pair : learned) {
    EXPECT_EQ(expected.count(pair), 1u) << pair.first << " -> " << pair.second;
  }
  EXPECT_GT(learned.size(), 100u) << "too little was learned to tell anything";
}

INSTANTIATE_TEST_SUITE_P(Policies, JournalThreadsTest,
                         ::testing::Values(JournalSync::kEveryPair, JournalSync::kGrouped,
                                           JournalSync::kSystem),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case JournalSync::kEveryPair:
                               return std::string("EveryPair");
                             case JournalSync::kGrouped:
                               return std::string("Grouped");
                             case JournalSync::kSystem:
                               return std::string("System");
                           }
                           return std::string();
                         });

// Reviewers approve, reject and forget while conversations reply and hold
// pairs for review, and saves start the journal afresh. The mind opened
// again from its file and journal is the one that ran: it lists the same
// pairs and saves the same bytes.
TEST(MindThreadsTest, ReviewsAndForgettingWhileConversationsReply) {
  TempDir dir;
  const std::string home = dir.Path("home.mind");
  test::WriteBytes(home, MindFile("r", 40));
  MindOptions options;
  options.learning = Learning::kReview;
  JournalOptions journal;
  journal.sync = JournalSync::kGrouped;
  journal.interval = std::chrono::milliseconds(2);
  const auto listed = [](const Mind& mind) {
    std::vector<std::pair<std::uint64_t, Pair>> pairs;
    for (const TaughtPair& pair : mind.ListTaught(0, 1 << 20).pairs) {
      pairs.push_back(
          {pair.id,
           {pair.key + (pair.state == TaughtPair::State::kPending ? "?" : ""), pair.reply}});
    }
    return pairs;
  };
  std::string running_bytes;
  std::vector<std::pair<std::uint64_t, Pair>> running_list;
  {
    Mind mind(options);
    ASSERT_TRUE(mind.Open(home, journal));
    std::atomic<bool> talking = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&mind, &talking, t] {
        std::mt19937 random(static_cast<unsigned>(t));
        Conversation conversation(mind);
        conversation.SetLabel("c" + std::to_string(t));
        // Bounded: what they learn makes every forgetting rebuild more.
        for (int r = 0; r < 2 * kRepliesPerThread && (talking || r < kRepliesPerThread / 4);
             ++r) {
          conversation.Reply(UserLine(random) + std::to_string(r % 30));
        }
      });
    }
    std::mt19937 random(7);
    int forgotten = 0;
    for (int round = 0; round < 24; ++round) {
      const TaughtPage page = mind.ListTaught(0, 12);
      for (const TaughtPair& pair : page.pairs) {
        if (pair.state != TaughtPair::State::kPending) continue;
        const Status reviewed =
            random() % 3 == 0 ? mind.Reject(pair.id) : mind.Approve(pair.id).status();
        EXPECT_TRUE(reviewed.ok()) << reviewed.message();
      }
      for (const TaughtPair& pair : page.pairs) {
        if (pair.state != TaughtPair::State::kLearned || random() % 4 != 0) continue;
        const StatusOr<std::size_t> forgot = mind.Forget(pair.key, pair.reply);
        // A save may have written it and a forgetting of an equal pair
        // taken it since the list was made.
        if (forgot.ok()) ++forgotten;
      }
      if (round % 8 == 7) {
        const Status saved = mind.Save(home);
        ASSERT_TRUE(saved.ok()) << saved.message();
      }
    }
    talking = false;
    for (std::thread& thread : threads) thread.join();
    EXPECT_GT(forgotten, 5) << "too little was forgotten to tell anything";
    running_list = listed(mind);
    const std::string running = dir.Path("running.mind");
    ASSERT_TRUE(mind.Save(running));
    running_bytes = ReadBytes(running);
  }
  Mind reopened(options);
  ASSERT_TRUE(reopened.Open(home, journal));
  EXPECT_TRUE(listed(reopened) == running_list) << "the reopened mind lists other pairs";
  const std::string saved = dir.Path("reopened.mind");
  ASSERT_TRUE(reopened.Save(saved));
  EXPECT_TRUE(ReadBytes(saved) == running_bytes) << "the reopened mind saves other bytes";
}

// A mind that reads and indexes its files on several threads, while its
// conversations reply, ends up answering as one that used a single thread.
TEST(MindThreadsTest, LoadsOnSeveralThreadsWhileRepliesRun) {
  TempDir dir;
  const std::string big = dir.Path("big.mind");
  // Large enough to be read and indexed in parts.
  test::WriteBytes(big, MindFile("t", 20000));
  MindOptions options;
  options.learning = Learning::kOff;
  options.threads = 4;
  Mind threaded(options);
  options.threads = 1;
  Mind single(options);

  constexpr int kLoads = 3;
  std::atomic<bool> loading = true;
  std::vector<std::thread> repliers;
  for (int t = 0; t < 2; ++t) {
    repliers.emplace_back([&threaded, &loading, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      Conversation conversation(threaded);
      while (loading) conversation.Reply(UserLine(random));
    });
  }
  for (int load = 0; load < kLoads; ++load) {
    ASSERT_TRUE(threaded.Load(big));
    ASSERT_TRUE(single.Load(big));
  }
  loading = false;
  for (std::thread& replier : repliers) replier.join();

  std::mt19937 random(99);
  Conversation from_threaded(threaded);
  Conversation from_single(single);
  for (int line = 0; line < 300; ++line) {
    const std::string text = UserLine(random);
    EXPECT_EQ(from_threaded.Reply(text), from_single.Reply(text)) << text;
  }
}

}  // namespace
}  // namespace chatmind
