// A mind opened with a journal: what it replays, what a save leaves on
// disk at each step, and who may open it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chatmind/mind.hpp"
#include "format/journal_records.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using test::MindFile;
using test::ReadBytes;
using test::TempDir;
using test::W;
using test::WriteBytes;

// Run through one Conversation, these lines teach four pairs. Together with the two pairs SetUp
// writes, that makes the six pairs the crash-step test counts.
const std::vector<std::string> kTalk = {W("Привет!"), W("Меня зовут Аня."), W("Как дела?"),
                                        W("Отлично, спасибо."), W("Пока.")};
const std::vector<std::string> kProbe = {W("Здравствуй!"), W("Хорошо."), W("Меня зовут Аня."),
                                         W("Пока.")};

// Differs from the default JournalOptions only in sync, so each round below tests one sync mode.
JournalOptions Synced(JournalSync sync) {
  JournalOptions options;
  options.sync = sync;
  return options;
}

// One Conversation for all the lines, so each reply depends on the replies given before it. The
// replies come back in order, so two minds can be compared.
std::vector<std::string> Talk(Mind& mind, const std::vector<std::string>& lines) {
  Conversation conversation(mind);
  std::vector<std::string> replies;
  for (const std::string& line : lines) replies.push_back(conversation.Reply(line));
  return replies;
}

// How many times each phrase pair is in the mind file at `path`, which
// holds phrase pairs only.
std::map<std::pair<std::string, std::string>, int> PairCounts(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::map<std::pair<std::string, std::string>, int> counts;
  // Counting, rather than collecting into a set, makes a pair written twice show as 2, which the
  // once-only checks rely on.
  for (const auto& pair : test::LearnedIn(ReadJournal(bytes))) ++counts[pair];
  return counts;
}

// The learned pairs of the journal at `path`, which must hold whole steps
// only.
test::Pairs LearnedInJournal(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  const JournalContent content = ReadJournal(bytes);
  // A torn tail would make whole_size smaller than the file, and this check would fail.
  EXPECT_EQ(content.whole_size, bytes.size()) << path;
  return test::LearnedIn(content);
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A mind file of two phrase pairs, written before every test; each Open and Load starts from
    // it.
    WriteBytes(mind_, MindFile({"Привет!", "Здравствуй!", "Как дела?", "Хорошо."}));
  }

  // What the mind saves to a file of its own, with no journal touched.
  std::string SavedElsewhere(Mind& mind) {
    const std::string copy = dir_.Path("copy-" + std::to_string(++copies_) + ".mind");
    EXPECT_TRUE(mind.Save(copy)) << copy;
    return ReadBytes(copy);
  }

  TempDir dir_;
  const std::string mind_ = dir_.Path("bot.mind");
  // Nothing here passes a journal path to Open, so the tests rely on Open using the mind path plus
  // ".journal" by default.
  const std::string journal_ = mind_ + ".journal";
  int copies_ = 0;
};

// The mind opened again is the one that ran: it answers alike and saves
// the same bytes as a mind that was never closed.
TEST_F(JournalTest, TheReopenedMindIsTheOneThatRan) {
  for (const JournalSync sync :
       {JournalSync::kEveryPair, JournalSync::kGrouped, JournalSync::kSystem}) {
    SCOPED_TRACE(static_cast<int>(sync));
    // Drops the journal of the previous sync mode. Nothing here saves to mind_, so every round
    // starts from the SetUp file alone.
    std::filesystem::remove(journal_);
    {
      // The block destroys this mind before the next ones open it; one open mind holds the journal
      // (see OneOpenMindHoldsTheJournal).
      Mind running;
      ASSERT_TRUE(running.Open(mind_, Synced(sync)));
      Talk(running, kTalk);
    }
    Mind never_closed;
    // Load takes no journal, so never_closed learns the same pairs in memory only, by hearing the
    // same talk.
    ASSERT_TRUE(never_closed.Load(mind_));
    Talk(never_closed, kTalk);
    Mind reopened;
    ASSERT_TRUE(reopened.Open(mind_, Synced(sync)));
    EXPECT_EQ(Talk(reopened, kProbe), Talk(never_closed, kProbe));
    // The saved bytes also depend on the order of the learned pairs, so replay must keep that
    // order.
    EXPECT_EQ(SavedElsewhere(reopened), SavedElsewhere(never_closed));
  }
}

TEST_F(JournalTest, EveryLearnedPairIsInTheJournalBeforeTheReplyReturns) {
  Mind mind;
  ASSERT_TRUE(mind.Open(mind_));
  Conversation conversation(mind);
  conversation.Reply(W("Привет!"));
  // The first line has no earlier reply to answer, so nothing is learned and nothing is written.
  EXPECT_EQ(ReadBytes(journal_), "");
  conversation.Reply(W("Меня зовут Аня."));
  // The line is learned as the answer to the bot's previous reply and is on disk as soon as Reply
  // returns.
  EXPECT_EQ(LearnedInJournal(journal_), (test::Pairs{{W("Здравствуй!"), W("Меня зовут Аня.")}}));
}

TEST_F(JournalTest, APairTheMindFileHoldsIsNotLearnedAgain) {
  // One journal pair already exists in the mind file, and one is new. Replay must add only the new
  // one, so each pair is counted once in the save.
  WriteBytes(journal_, JournalRecord(W("Привет!"), W("Здравствуй!")) + JournalRecord("a.", "b."));
  Mind mind;
  ASSERT_TRUE(mind.Open(mind_));
  const std::string saved = dir_.Path("saved.mind");
  ASSERT_TRUE(mind.Save(saved));
  const auto counts = PairCounts(saved);
  EXPECT_EQ(counts.at({W("Привет!"), W("Здравствуй!")}), 1);
  EXPECT_EQ(counts.at({"a.", "b."}), 1);
}

TEST_F(JournalTest, ATornLastRecordIsCutOffBeforeRecordsAreAppended) {
  const std::string whole = JournalRecord("a.", "b.");
  // A whole record followed by a partial one that lacks its line ends.
  WriteBytes(journal_, whole + "c.\r\nd");
  {
    Mind mind;
    ASSERT_TRUE(mind.Open(mind_));
    // Open cuts the torn bytes at once, before anything is appended, so a new record cannot join
    // them.
    EXPECT_EQ(ReadBytes(journal_), whole);
    Talk(mind, {W("Привет!"), W("Новое.")});
  }
  EXPECT_EQ(ReadBytes(journal_).substr(0, whole.size()), whole);
  EXPECT_EQ(LearnedInJournal(journal_),
            (test::Pairs{{"a.", "b."}, {W("Здравствуй!"), W("Новое.")}}));
}

TEST_F(JournalTest, ADamagedRecordBeforeWholeOnesIsAnErrorThatChangesNothing) {
  // The bytes before the whole record are not a valid record, so the damage is not at the tail and
  // cannot be cut off.
  const std::string damaged = std::string("\0\0\r\n\0\r\n", 7) + JournalRecord("a.", "b.");
  WriteBytes(journal_, damaged);
  Mind mind;
  const Status opened = mind.Open(mind_);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.message().find("damaged at line 1"), std::string::npos) << opened.message();
  // A failed Open writes nothing to the journal, leaving it for inspection.
  EXPECT_EQ(ReadBytes(journal_), damaged);
  // Nothing was loaded either.
  EXPECT_EQ(Talk(mind, {W("Привет!")}), std::vector<std::string>{W("Не понял.")});
}

TEST_F(JournalTest, OneOpenMindHoldsTheJournal) {
  Mind first;
  ASSERT_TRUE(first.Open(mind_));
  {
    Mind second;
    const Status opened = second.Open(mind_);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.message().find("another open mind is using it"), std::string::npos)
        << opened.message();
  }
  // A repeat Open by the mind that already holds the journal is refused too, with a different
  // message.
  const Status again = first.Open(mind_);
  EXPECT_FALSE(again);
  EXPECT_NE(again.message().find("already"), std::string::npos) << again.message();
}

TEST_F(JournalTest, ASaveToTheMindFileStartsTheJournalAfresh) {
  Mind mind;
  ASSERT_TRUE(mind.Open(mind_));
  Conversation conversation(mind);
  conversation.Reply(W("Привет!"));
  conversation.Reply(W("Меня зовут Аня."));
  const std::string elsewhere = dir_.Path("elsewhere.mind");
  ASSERT_TRUE(mind.Save(elsewhere));
  // A save to another path leaves the journal as it is, because the mind file still lacks the
  // learned pairs.
  EXPECT_NE(ReadBytes(journal_), "") << "a save to another file leaves the journal";
  ASSERT_TRUE(mind.Save(mind_));
  // Saving to the mind file itself makes the journal's pairs redundant, so it is emptied; the pair
  // is now in the file, once.
  EXPECT_EQ(ReadBytes(journal_), "");
  EXPECT_EQ(PairCounts(mind_).at({W("Здравствуй!"), W("Меня зовут Аня.")}), 1);
  conversation.Reply(W("Новое."));
  // After "Меня зовут Аня." the bot gave the fallback, so "Новое." is learned against it, and the
  // emptied journal holds only this pair.
  EXPECT_EQ(LearnedInJournal(journal_), (test::Pairs{{W("Не понял."), W("Новое.")}}));
}

// A crash can stop a save after any of its steps; whatever it leaves, the
// mind opens with every learned pair once.
TEST_F(JournalTest, EveryStepOfASaveLeavesEveryPairOnce) {
  const std::string old_mind = ReadBytes(mind_);
  std::string full_journal;
  std::string new_mind;
  {
    Mind mind;
    ASSERT_TRUE(mind.Open(mind_));
    Talk(mind, kTalk);
    full_journal = ReadBytes(journal_);
    ASSERT_TRUE(mind.Save(mind_));
    new_mind = ReadBytes(mind_);
  }
  // Each step rebuilds what the disk holds if a save to the mind file stopped there. The pairs
  // live in the old mind plus the full journal, the new mind plus the same journal, or the new
  // mind alone.
  const struct {
    const char* step;
    std::string mind;
    std::string journal;
    const char* replacement;  // a journal.new left behind, or null
  } steps[] = {
      {"before the mind file is replaced", old_mind, full_journal, nullptr},
      {"after the mind file is replaced", new_mind, full_journal, nullptr},
      {"while the fresh journal is written", new_mind, full_journal, "half a"},
      {"after the fresh journal took its place", new_mind, "", nullptr},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    WriteBytes(mind_, step.mind);
    WriteBytes(journal_, step.journal);
    // A half-written replacement journal sits next to the real one, as a save cut short would
    // leave it.
    if (step.replacement) WriteBytes(journal_ + ".new", step.replacement);
    Mind mind;
    ASSERT_TRUE(mind.Open(mind_));
    // Open removes the leftover replacement, so it cannot be mistaken for the journal later.
    EXPECT_FALSE(std::filesystem::exists(journal_ + ".new"));
    const std::string saved = dir_.Path("saved.mind");
    ASSERT_TRUE(mind.Save(saved));
    const auto counts = PairCounts(saved);
    // Six distinct pairs, each counted once, means no step lost a pair or replayed one already in
    // the mind file.
    EXPECT_EQ(counts.size(), 6u);
    for (const auto& [pair, count] : counts) EXPECT_EQ(count, 1) << pair.first;
  }
}

TEST_F(JournalTest, ThePathsAreChecked) {
  Mind mind;
  EXPECT_FALSE(mind.Open(dir_.Path("missing.mind")));
  // A failed Open does not create the mind file.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("missing.mind")));
  JournalOptions in_a_missing_directory;
  in_a_missing_directory.path = dir_.Path("missing/journal");
  const Status opened = mind.Open(mind_, in_a_missing_directory);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.message().find("cannot open the journal"), std::string::npos);
  // The Open failed, yet JournalStatus reports no error afterwards.
  EXPECT_TRUE(mind.JournalStatus());
}

}  // namespace
}  // namespace chatmind
