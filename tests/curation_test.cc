// Curating what a mind learns: pairs held for review, approved and
// rejected; pairs forgotten, loaded or learned; the list of what was taught;
// and all of it as it was after the mind is opened again from its file and
// journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chatmind/mind.hpp"
#include "support/test_support.h"

namespace chatmind {
namespace {

using test::MindFile;
using test::TempDir;
using test::W;
using test::WriteBytes;

// What a pair of the list says of itself, for comparing.
struct Seen {
  // The four fields copy a TaughtPair's key, reply, state and conversation label; the id and time
  // are left out, so expected lists can be written without knowing them.
  std::string key;
  std::string reply;
  TaughtPair::State state;
  std::string conversation;
  // Member-wise equality lets EXPECT_EQ compare whole vectors of Seen.
  friend bool operator==(const Seen&, const Seen&) = default;
};

// gtest finds this by argument-dependent lookup when it prints a failed comparison; any state
// other than kPending prints as learned.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{" << test::Printable(seen.key) << " -> " << test::Printable(seen.reply) << ", "
       << (seen.state == TaughtPair::State::kPending ? "pending" : "learned") << ", "
       << seen.conversation << "}";
}

constexpr auto kLearned = TaughtPair::State::kLearned;
constexpr auto kPending = TaughtPair::State::kPending;

class CurationTest : public ::testing::Test {
 protected:
  // Each test starts from a mind file of four pairs, each key followed by its reply. «Привет!» is
  // answered «Здравствуй!», «Как дела?» «Хорошо.», «Ты кто?» «Я бот.» and «Пока!» «До встречи.».
  void SetUp() override {
    WriteBytes(mind_, MindFile({"Привет!", "Здравствуй!", "Как дела?", "Хорошо.", "Ты кто?",
                                "Я бот.", "Пока!", "До встречи."}));
  }

  // With kReview, a pair a conversation teaches is held pending and is not answered from until
  // Approve, as the first test shows.
  static MindOptions Reviewing() {
    MindOptions options;
    options.learning = Learning::kReview;
    return options;
  }

  // Says `lines` in a new conversation called `label`; gives the replies.
  static std::vector<std::string> Talk(Mind& mind, const std::vector<std::string>& lines,
                                       std::string_view label = "anna") {
    // Each line after the first is taught, under this label, as the reply to what the mind said
    // just before. For example, «Привет!» gets «Здравствуй!», so a following «Меня зовут Аня.»
    // becomes the pair «Здравствуй!» → «Меня зовут Аня.».
    Conversation conversation(mind);
    conversation.SetLabel(label);
    std::vector<std::string> replies;
    for (const std::string& line : lines) replies.push_back(conversation.Reply(line));
    return replies;
  }

  // The mind's answer to `line` as a new conversation's first reply.
  static std::string Answer(Mind& mind, const std::string& line) {
    // A fresh conversation, so no earlier reply from a test's talk shapes the answer.
    return Conversation(mind).Reply(line);
  }

  static std::vector<Seen> Listed(const Mind& mind) {
    std::vector<Seen> seen;
    // One page of up to 1000 pairs after id 0, which covers every pair these tests make.
    for (const TaughtPair& pair : mind.ListTaught(0, 1000).pairs) {
      seen.push_back({pair.key, pair.reply, pair.state, pair.conversation});
    }
    return seen;
  }

  static std::uint64_t IdOf(const Mind& mind, const std::string& reply) {
    for (const TaughtPair& pair : mind.ListTaught(0, 1000).pairs) {
      if (pair.reply == reply) return pair.id;
    }
    // Records a non-fatal failure and goes on with id 0.
    ADD_FAILURE() << "no pair with the reply " << test::Printable(reply);
    return 0;
  }

  // Declared before mind_ because members are built in order and mind_'s initializer needs the
  // directory.
  TempDir dir_;
  const std::string mind_ = dir_.Path("bot.mind");
};

TEST_F(CurationTest, APairHeldForReviewIsNotAnsweredFromUntilApproved) {
  Mind mind(Reviewing());
  ASSERT_TRUE(mind.Load(mind_).ok());
  // The mind answers «Здравствуй!», so «Меня зовут Аня.» is held as its reply; the fallback «Не
  // понял.» still answers below.
  Talk(mind, {W("Привет!"), W("Меня зовут Аня.")});
  EXPECT_EQ(Answer(mind, W("Здравствуй!")), W("Не понял.")) << "held, not learned";
  EXPECT_EQ(Listed(mind),
            (std::vector<Seen>{{W("Здравствуй!"), W("Меня зовут Аня."), kPending, "anna"}}));
  // The same pair from another conversation adds nothing, and the held one keeps «anna», as the
  // approved pair shows.
  Talk(mind, {W("Привет!"), W("Меня зовут Аня.")}, "boris");
  EXPECT_EQ(Listed(mind).size(), 1u) << "a pair is held once";

  // Approve gives the pair back in its new state.
  const StatusOr<TaughtPair> approved = mind.Approve(IdOf(mind, W("Меня зовут Аня.")));
  ASSERT_TRUE(approved.ok()) << approved.status().message();
  EXPECT_EQ(approved->state, kLearned);
  EXPECT_EQ(approved->conversation, "anna");
  EXPECT_EQ(Answer(mind, W("Здравствуй!")), W("Меня зовут Аня."));
  EXPECT_EQ(Listed(mind),
            (std::vector<Seen>{{W("Здравствуй!"), W("Меня зовут Аня."), kLearned, "anna"}}));
}

TEST_F(CurationTest, ARejectedPairIsDroppedAndReviewsOfOthersFail) {
  Mind mind(Reviewing());
  ASSERT_TRUE(mind.Load(mind_).ok());
  Talk(mind, {W("Привет!"), W("Дурак.")});
  const std::uint64_t id = IdOf(mind, W("Дурак."));
  // Rejecting removes the held pair outright: it is neither listed nor answered from.
  ASSERT_TRUE(mind.Reject(id).ok());
  EXPECT_TRUE(Listed(mind).empty());
  EXPECT_EQ(Answer(mind, W("Здравствуй!")), W("Не понял."));

  // The statuses are taken as the array is built, in order, so the second Reject follows the
  // failed Approve on the same dropped id.
  const struct {
    const char* name;
    Status status;
    Status::Code code;
  } cases[] = {
      {"approve a dropped pair", mind.Approve(id).status(), Status::Code::kNotFound},
      {"reject it again", mind.Reject(id), Status::Code::kNotFound},
      {"an id never given", mind.Reject(999), Status::Code::kNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status.code(), c.code) << c.name;

  // A default mind learns at once, so its pair is never pending and reviewing it is refused.
  Mind learning;
  Talk(learning, {W("Привет!"), W("Дурак.")});
  const std::uint64_t learned = IdOf(learning, W("Дурак."));
  EXPECT_EQ(learning.Approve(learned).status().code(), Status::Code::kInvalidArgument)
      << "only a pending pair is reviewed";
  EXPECT_EQ(learning.Reject(learned).code(), Status::Code::kInvalidArgument);
}

TEST_F(CurationTest, ForgettingRemovesLoadedAndLearnedPairsAlike) {
  Mind mind;
  ASSERT_TRUE(mind.Load(mind_).ok());
  // Forgetting must remove every copy, hence the second load.
  ASSERT_TRUE(mind.Load(mind_).ok());  // every loaded pair twice
  Talk(mind, {W("Привет!"), W("Меня зовут Аня.")});
  EXPECT_EQ(Answer(mind, W("Привет!")), W("Здравствуй!"));

  // Forget returns how many copies it removed.
  const StatusOr<std::size_t> loaded = mind.Forget(W("Привет!"), W("Здравствуй!"));
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  EXPECT_EQ(loaded.value(), 2u) << "both copies";
  // The pair learned from the talk above, whose key is the mind's reply «Здравствуй!».
  const StatusOr<std::size_t> learned = mind.Forget(W("Здравствуй!"), W("Меня зовут Аня."));
  ASSERT_TRUE(learned.ok());
  EXPECT_EQ(learned.value(), 1u);
  EXPECT_TRUE(Listed(mind).empty()) << "a forgotten pair is no longer listed as learned";

  // It answers as a mind that never held them.
  const std::string without = dir_.Path("without.mind");
  // The same file without the «Привет!» pair, also loaded twice, so both minds hold the remaining
  // pairs the same number of times.
  WriteBytes(without,
             MindFile({"Как дела?", "Хорошо.", "Ты кто?", "Я бот.", "Пока!", "До встречи."}));
  Mind never_held;
  ASSERT_TRUE(never_held.Load(without).ok());
  ASSERT_TRUE(never_held.Load(without).ok());
  for (const char* line : {"Привет!", "Здравствуй!", "Как дела?", "Привет, ты кто?", "Пока!"}) {
    EXPECT_EQ(Answer(mind, W(line)), Answer(never_held, W(line))) << line;
  }
  const std::string saved = dir_.Path("saved.mind");
  ASSERT_TRUE(mind.Save(saved).ok());
  // «Здравствуй!» must be gone from the saved bytes, as key and as reply alike.
  EXPECT_EQ(test::ReadBytes(saved).find(W("Здравствуй!")), std::string::npos);
}

TEST_F(CurationTest, ForgettingWhatTheMindDoesNotHoldChangesNothingAndSaysSo) {
  Mind mind;
  ASSERT_TRUE(mind.Load(mind_).ok());
  const struct {
    const char* name;
    std::string key;
    std::string reply;
    Status::Code code;
  } cases[] = {
      {"a key it holds with another reply", W("Привет!"), W("Пока."), Status::Code::kNotFound},
      {"a reply as a key", W("Здравствуй!"), W("Привет!"), Status::Code::kNotFound},
      {"an empty key", "", W("Здравствуй!"), Status::Code::kInvalidArgument},
      {"an empty reply", W("Привет!"), "", Status::Code::kInvalidArgument},
  };
  // Each failing Forget must leave the mind as it was, which the answer after the loop checks.
  for (const auto& c : cases) {
    EXPECT_EQ(mind.Forget(c.key, c.reply).status().code(), c.code) << c.name;
  }
  EXPECT_EQ(Answer(mind, W("Привет!")), W("Здравствуй!"));
}

TEST_F(CurationTest, TheListComesInPagesOldestOrNewestFirst) {
  Mind mind;
  Conversation conversation(mind);
  conversation.SetLabel("c1");
  std::vector<std::string> replies;
  for (int i = 0; i < 7; ++i) replies.push_back(conversation.Reply("line " + std::to_string(i)));
  std::vector<std::string> listed;
  std::uint64_t after = 0;
  int pages = 0;
  for (;;) {
    // Four pairs a page: six pairs take a page of four and then a page of two, each starting after
    // the last id seen.
    const TaughtPage page = mind.ListTaught(after, 4);
    ++pages;
    for (const TaughtPair& pair : page.pairs) {
      EXPECT_GT(pair.id, after);
      after = pair.id;
      listed.push_back(pair.reply);
      EXPECT_GT(pair.time.time_since_epoch().count(), 0);
    }
    if (!page.more) break;
  }
  EXPECT_EQ(pages, 2);
  // The first line answers nothing the mind had said.
  EXPECT_EQ(listed, (std::vector<std::string>{"line 1?", "line 2?", "line 3?", "line 4?", "line 5?",
                                              "line 6?"}));
  // Past the last id nothing is left.
  EXPECT_TRUE(mind.ListTaught(after, 4).pairs.empty());

  // Newest first, each page below the last id of the one before.
  listed.clear();
  std::uint64_t before = 0;
  // pages grows only when another page follows, so fetching two pages leaves it at 1.
  for (pages = 0;; ++pages) {
    const TaughtPage page = mind.ListTaughtNewest(before, 4);
    // total counts every taught pair, not just this page's.
    EXPECT_EQ(page.total, 6u);
    for (const TaughtPair& pair : page.pairs) {
      // before is 0 only for the first page, which starts from the newest pair with no bound.
      if (before != 0) {
        EXPECT_LT(pair.id, before);
      }
      before = pair.id;
      listed.push_back(pair.reply);
    }
    if (!page.more) break;
  }
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(listed, (std::vector<std::string>{"line 6?", "line 5?", "line 4?", "line 3?", "line 2?",
                                              "line 1?"}));
}

// Everything a reviewer did is there after a restart, and pending pairs
// outlive a save, which starts the journal afresh.
TEST_F(CurationTest, ReviewsAndForgettingOutliveARestartAndASave) {
  {
    // Each mind lives in its own braces, so it is gone before the next one opens the same file.
    Mind mind(Reviewing());
    ASSERT_TRUE(mind.Open(mind_).ok());
    // The mind answers «Здравствуй!», «Не понял.», «Хорошо.», «Не понял.» and «Я бот.», so the
    // five later lines are held under those keys. «Два.» is held under «Хорошо.» until it is
    // rejected.
    Talk(mind, {W("Привет!"), W("Один."), W("Как дела?"), W("Два."), W("Ты кто?"), W("Три.")});
    ASSERT_TRUE(mind.Approve(IdOf(mind, W("Один."))).ok());
    ASSERT_TRUE(mind.Reject(IdOf(mind, W("Два."))).ok());
    // Forgets a loaded pair, which must stay forgotten after reopening and after the save.
    ASSERT_TRUE(mind.Forget(W("Пока!"), W("До встречи.")).ok());
  }
  // Each line the mind does not know is answered by the fallback.
  const std::vector<Seen> after_talk = {
      {W("Здравствуй!"), W("Один."), kLearned, "anna"},
      {W("Не понял."), W("Как дела?"), kPending, "anna"},
      {W("Не понял."), W("Ты кто?"), kPending, "anna"},
      {W("Я бот."), W("Три."), kPending, "anna"},
  };
  {
    Mind mind(Reviewing());
    ASSERT_TRUE(mind.Open(mind_).ok());
    EXPECT_EQ(Listed(mind), after_talk);
    EXPECT_EQ(Answer(mind, W("Здравствуй!")), W("Один."));
    EXPECT_NE(Answer(mind, W("Пока!")), W("До встречи.")) << "forgotten";
    // The save writes the learned pair into the file; the pending pairs stay listed, and the next
    // Open must find them again.
    ASSERT_TRUE(mind.Save(mind_).ok());
    EXPECT_EQ(Listed(mind), std::vector<Seen>(after_talk.begin() + 1, after_talk.end()))
        << "what the save wrote is no longer listed; what is held stays";
  }
  Mind mind(Reviewing());
  ASSERT_TRUE(mind.Open(mind_).ok());
  EXPECT_EQ(Listed(mind), std::vector<Seen>(after_talk.begin() + 1, after_talk.end()));
  // Approving after the save and reopening makes «Три.» the answer to «Я бот.».
  ASSERT_TRUE(mind.Approve(IdOf(mind, W("Три."))).ok());
  EXPECT_EQ(Answer(mind, W("Я бот.")), W("Три."));
  EXPECT_NE(Answer(mind, W("Пока!")), W("До встречи."));
}

}  // namespace
}  // namespace chatmind
