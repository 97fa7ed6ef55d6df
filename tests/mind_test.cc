// chatmind::Mind and chatmind::Conversation through their public interface.
#include "chatmind/mind.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::MindFile;
using test::ReadBytes;
using test::TempDir;
using test::W;
using test::WriteBytes;

// The default fallback reply, given when nothing else answers.
const std::string kNotUnderstood = W("Не понял.");

// Options that differ from the defaults in one way.
template <class Field, class Value>
MindOptions With(Field MindOptions::*field, Value value) {
  MindOptions options;
  // A pointer to member picks the one field to set, so each case names only the option it changes.
  options.*field = std::move(value);
  return options;
}

class MindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two phrase pairs, a paren rule keyed "погода?", an escape phrase and a question word.
    WriteBytes(mind_file_, MindFile({"Привет!", "Здравствуй!", "Как дела? Что нового?",
                                     "Всё хорошо.", " (погода?)", "Солнечно.", " <ESCAPE>",
                                     "Давай о другом.", " <QUESTION>", "как"}));
  }

  // The replies of a new conversation over `mind` to `lines`.
  static std::vector<std::string> Replies(Mind& mind, std::initializer_list<std::string> lines) {
    // A new Conversation per call starts with an empty history, while anything learned stays in
    // the shared mind.
    Conversation conversation(mind);
    std::vector<std::string> replies;
    for (const std::string& line : lines) replies.push_back(conversation.Reply(line));
    return replies;
  }

  TempDir dir_;
  const std::string mind_file_ = dir_.Path("bot.mind");
};

TEST_F(MindTest, LoadAndSaveSayWhatFailedAndChangeNothing) {
  const std::string missing = dir_.Path("missing.mind");
  const std::string directory = dir_.Path("");
  const std::string missing_directory = dir_.Path("missing/bot.mind");
  // An error of 0 marks failures found before any system call, such as an empty path or a NUL byte
  // in it. The other messages end with the system's own error text.
  const struct {
    const char* name;
    bool save;
    std::string path;
    std::string message;
    int error;
  } cases[] = {
      {"load, an empty path", false, "", "cannot load a mind file: the path is empty", 0},
      {"load, a missing file", false, missing,
       "cannot open '" + missing + "': No such file or directory", ENOENT},
      {"load, a directory", false, directory, "cannot open '" + directory + "': Is a directory",
       EISDIR},
      {"load, a NUL in the path", false, mind_file_ + std::string("\0x", 2),
       "cannot load a mind file '" + mind_file_ + "': the path holds a NUL byte", 0},
      {"save, an empty path", true, "", "cannot save the mind: the path is empty", 0},
      {"save, a missing directory", true, missing_directory,
       "cannot write '" + missing_directory + "': No such file or directory", ENOENT},
  };
  Mind mind;
  // Loaded once first, so the checks after the loop show that no failed call cleared or reloaded
  // the mind.
  ASSERT_TRUE(mind.Load(mind_file_));
  for (const auto& c : cases) {
    const Status status = c.save ? mind.Save(c.path) : mind.Load(c.path);
    EXPECT_FALSE(status) << c.name;
    EXPECT_EQ(status.message(), c.message) << c.name;
    EXPECT_EQ(status.system_error().value(), c.error) << c.name;
  }
  // The second "Привет!" gets the escape phrase because this conversation has already given
  // "Здравствуй!".
  EXPECT_EQ(Replies(mind, {W("Привет!"), W("Привет!")}),
            (std::vector<std::string>{W("Здравствуй!"), W("Давай о другом.")}))
      << "the mind is as it was loaded, once";
}

// After a save the mind answers as one freshly loaded from the saved file,
// while a conversation that began before it keeps its own history.
TEST_F(MindTest, SaveGoesOnFromTheSavedFile) {
  Mind mind;
  ASSERT_TRUE(mind.Load(mind_file_));
  Conversation before(mind);
  EXPECT_EQ(before.Reply(W("Привет!")), W("Здравствуй!"));
  EXPECT_EQ(before.Reply(W("Я Аня.")), W("Давай о другом."));
  Conversation teacher(mind);
  // "Ну?" is unknown, so the escape phrase is given and "Хорошо." is learned as its answer. This
  // is why probe 0 later gets "Хорошо.".
  teacher.Reply(W("Ну?"));
  teacher.Reply(W("Хорошо."));  // answers the escape phrase
  const std::string saved = dir_.Path("saved.mind");
  ASSERT_TRUE(mind.Save(saved));

  Mind fresh;
  ASSERT_TRUE(fresh.Load(saved));
  const std::initializer_list<std::string> probes = {
      W("Давай о другом поговорим."), W("Здравствуй!"), W("Как дела?"), W("Погода?"), W("Ну?")};
  const std::vector<std::string> replies = Replies(mind, probes);
  // The saved mind and a fresh load of it must give the same replies to the same lines.
  EXPECT_EQ(replies, Replies(fresh, probes));
  EXPECT_EQ(replies[0], W("Хорошо."))
      << "a learned pair is indexed once the mind goes on from the saved file";
  ASSERT_TRUE(fresh.Save(dir_.Path("fresh.mind")));
  ASSERT_TRUE(mind.Save(dir_.Path("mind.mind")));
  // Both minds must save the same bytes, so going on from the saved file also leaves the learned
  // pairs in the same order.
  EXPECT_EQ(ReadBytes(dir_.Path("mind.mind")), ReadBytes(dir_.Path("fresh.mind")));

  EXPECT_EQ(before.Reply(W("Привет!")), kNotUnderstood)
      << "its replies stay given: «Здравствуй!» and the escape phrase";
}

TEST_F(MindTest, AFailedSaveLeavesTheOrderAlone) {
  Mind failed;
  Mind plain;
  for (Mind* mind : {&failed, &plain}) ASSERT_TRUE(mind->Load(mind_file_));
  // The parent directory does not exist, so this save fails before writing anything.
  ASSERT_FALSE(failed.Save(dir_.Path("missing/bot.mind")));
  ASSERT_TRUE(failed.Save(dir_.Path("failed.mind")));
  ASSERT_TRUE(plain.Save(dir_.Path("plain.mind")));
  // Equal bytes show that the failed save did not move the learned pairs ahead of the loaded ones,
  // as a successful save would.
  EXPECT_EQ(ReadBytes(dir_.Path("failed.mind")), ReadBytes(dir_.Path("plain.mind")));
}

TEST_F(MindTest, ConversationsKeepTheirOwnHistoryAndShareWhatIsLearned) {
  Mind mind;
  ASSERT_TRUE(mind.Load(mind_file_));
  Conversation first(mind);
  Conversation second(mind);
  EXPECT_EQ(first.Reply(W("Привет!")), W("Здравствуй!"));
  EXPECT_EQ(second.Reply(W("Привет!")), W("Здравствуй!")) << "given in the other conversation";
  EXPECT_EQ(first.Reply(W("Я Аня.")), W("Давай о другом."));
  // The first conversation taught ("Здравствуй!", "Я Аня."), and the mind shares it with the
  // second.
  EXPECT_EQ(second.Reply(W("Здравствуй!")), W("Я Аня.")) << "learned from the first conversation";
}

TEST_F(MindTest, Options) {
  const struct {
    const char* name;
    MindOptions options;
    bool learned;  // the pair («Здравствуй!», «Ну?»)
  } cases[] = {
      {"learning is on by default", {}, true},
      {"learning off", With(&MindOptions::learning, Learning::kOff), false},
      {"an unlearned word", With(&MindOptions::unlearned_words, std::vector<std::string>{W("НУ")}),
       false},
      {"a longest learned text", With(&MindOptions::longest_learned_text, 11u), true},
      {"a shorter longest learned text", With(&MindOptions::longest_learned_text, 10u), false},
  };
  for (const auto& c : cases) {
    Mind mind(c.options);
    ASSERT_TRUE(mind.Load(mind_file_));
    Conversation teacher(mind);
    teacher.Reply(W("Привет!"));
    teacher.Reply(W("Ну?"));
    // Without the pair, "Здравствуй!" is no known key, so the escape phrase answers.
    EXPECT_EQ(Replies(mind, {W("Здравствуй!")})[0], c.learned ? W("Ну?") : W("Давай о другом."))
        << c.name;
  }
}

TEST_F(MindTest, FallbackReply) {
  Mind told(With(&MindOptions::fallback_reply, W("Повторите.")));
  // An empty fallback falls back to the default phrase rather than a reply of nothing.
  Mind empty(With(&MindOptions::fallback_reply, std::string()));
  // The text is cut at its first NUL.
  Mind cut(With(&MindOptions::fallback_reply, std::string("Eh?\0junk", 8)));
  EXPECT_EQ(Replies(told, {"x"})[0], W("Повторите."));
  EXPECT_EQ(Replies(empty, {"x"})[0], kNotUnderstood);
  EXPECT_EQ(Replies(cut, {"x"})[0], "Eh?") << "a NUL could be in no file";
}

TEST_F(MindTest, Explanations) {
  Mind mind;
  ASSERT_TRUE(mind.Load(mind_file_));
  Conversation conversation(mind);
  conversation.Reply(W("Привет!"));
  EXPECT_EQ(conversation.LastExplanation().source, ReplyExplanation::Source::kNone)
      << "off at first";
  conversation.SetExplaining(Explaining::kOn);
  // "Какая погода?" matches the paren rule keyed "погода?". It is also learned as the answer to
  // the previous reply, "Здравствуй!", which the explanation reports.
  conversation.Reply(W("Какая погода?"));
  const ReplyExplanation& explanation = conversation.LastExplanation();
  EXPECT_EQ(explanation.source, ReplyExplanation::Source::kParenRule);
  EXPECT_EQ(explanation.key, W("погода?"));
  EXPECT_TRUE(explanation.learned);
  EXPECT_EQ(explanation.learned_key, W("Здравствуй!"));
  EXPECT_EQ(explanation.learned_reply, W("Какая погода?"));
}

// The state of a conversation continues in another conversation, over
// another mind of the same knowledge.
TEST_F(MindTest, ParkedConversationsContinue) {
  // With learning off, the replies below cannot change either mind, so both keep the same
  // knowledge while only one is talked to.
  const MindOptions no_learning = With(&MindOptions::learning, Learning::kOff);
  Mind here(no_learning);
  Mind there(no_learning);
  for (Mind* mind : {&here, &there}) ASSERT_TRUE(mind->Load(mind_file_));
  Conversation original(here);
  original.Reply(W("Привет!"));
  original.Reply("x");
  Conversation restored(there);
  ASSERT_TRUE(restored.RestoreState(original.State()));
  EXPECT_EQ(restored.State(), original.State());
  for (const std::string& line : {W("Привет!"), W("Ну?"), W("Привет!")}) {
    // Each line goes to both conversations, so their replies must match for the histories to stay
    // the same.
    EXPECT_EQ(restored.Reply(line), original.Reply(line));
  }
}

// A state kept elsewhere grows by what StateSince gives and continues as
// State() does; where it cannot grow so, StateSince says so.
TEST_F(MindTest, AStateGrowsByWhatALineAdded) {
  Mind mind(With(&MindOptions::learning, Learning::kOff));
  ASSERT_TRUE(mind.Load(mind_file_));
  // kSome: StateSince gives new bytes. kNone: it gives none. kWhole: it gives nullopt, and the
  // whole State() must be kept instead.
  enum class Later { kSome, kNone, kWhole };
  // "x" gets the escape phrase; "y", with that given, the fallback, which
  // forgets the replies.
  const struct {
    std::string line;
    Later later;
  } lines[] = {
      {W("Привет!"), Later::kSome}, {"   ", Later::kNone}, {W("Как дела?"), Later::kSome},
      {"x", Later::kSome},          {"y", Later::kWhole},  {W("Привет!"), Later::kSome},
  };
  Conversation conversation(mind);
  std::string kept = conversation.State();
  for (const auto& [line, later] : lines) {
    // The mark is taken before the reply, so StateSince covers only what this line added.
    const Conversation::StateMark mark = conversation.Mark();
    conversation.Reply(line);
    const std::optional<std::string> since = conversation.StateSince(mark);
    ASSERT_EQ(!since ? Later::kWhole : since->empty() ? Later::kNone : Later::kSome, later) << line;
    // Appending the returned bytes must give the same state as State(); nullopt means the kept
    // copy is replaced.
    kept = since ? kept + *since : conversation.State();
    Conversation restored(mind);
    ASSERT_TRUE(restored.RestoreState(kept)) << line;
    // Restoring the kept bytes must rebuild the current state exactly.
    EXPECT_EQ(restored.State(), conversation.State()) << line;
  }

  const Conversation other(mind);
  // A mark taken from another conversation yields nullopt.
  EXPECT_FALSE(conversation.StateSince(other.Mark())) << "another conversation's mark";
  const Conversation::StateMark before = conversation.Mark();
  // A restore invalidates earlier marks even when it restores the same state.
  ASSERT_TRUE(conversation.RestoreState(conversation.State()));
  EXPECT_FALSE(conversation.StateSince(before)) << "a mark from before a restore";
  Conversation moved(std::move(conversation));
  // A moved-from conversation yields nullopt even for its own fresh mark.
  EXPECT_FALSE(conversation.StateSince(conversation.Mark()));  // NOLINT(bugprone-use-after-move)
}

TEST_F(MindTest, BytesThatAreNoStateChangeNothing) {
  Mind mind;
  ASSERT_TRUE(mind.Load(mind_file_));
  Conversation source(mind);
  source.Reply(W("Привет!"));
  source.Reply(W("Как дела?"));
  const std::string state = source.State();

  std::vector<std::pair<std::string, std::string>> bad = {{"empty", ""}};
  // Every shorter prefix of a valid state must be refused.
  for (std::size_t length = 1; length < state.size(); ++length) {
    bad.emplace_back("cut to " + std::to_string(length), state.substr(0, length));
  }
  for (std::size_t at = 0; at < state.size(); ++at) {
    std::string flipped = state;
    // XOR with 0x20 changes each byte in turn, so a one-byte change anywhere must be caught.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
    bad.emplace_back("byte " + std::to_string(at) + " changed", flipped);
  }
  bad.emplace_back("a byte more", state + "x");
  std::mt19937 random(7);
  for (int i = 0; i < 100; ++i) {
    // Random lengths from 0 to 63 bytes of random values.
    std::string noise(random() % 64, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    bad.emplace_back("noise " + std::to_string(i), noise);
  }

  Conversation conversation(mind);
  conversation.Reply(W("Привет!"));
  const std::string before = conversation.State();
  for (const auto& [name, bytes] : bad) {
    const Status status = conversation.RestoreState(bytes);
    EXPECT_FALSE(status) << name;
    EXPECT_TRUE(status.message().starts_with("not a conversation state: ")) << name;
    // Each refusal leaves the state exactly as it was before the call.
    EXPECT_EQ(conversation.State(), before) << name;
  }
}

TEST_F(MindTest, AMovedFromConversationSaysSo) {
  Mind mind;
  // The mind loaded nothing, so only the fallback can answer.
  Conversation conversation(mind);
  Conversation moved(std::move(conversation));
  EXPECT_EQ(moved.Reply("x"), kNotUnderstood);
  EXPECT_EQ(moved.Reply("y"), kNotUnderstood);
  // A moved-from conversation throws on Reply and refuses RestoreState rather than acting on empty
  // state.
  EXPECT_THROW(conversation.Reply("x"), std::logic_error);  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(conversation.RestoreState(moved.State()));
  // Moving back makes the moved-from object usable again, carrying moved's history.
  conversation = std::move(moved);
  EXPECT_EQ(conversation.Reply(kNotUnderstood), "y?") << "the moved conversation goes on";
}

}  // namespace
}  // namespace chatmind
