/*
 * Tests the encoding of a ReplyHistory as conversation-state bytes: EncodeConversationState writes
 * a whole state, EncodeConversationStateSince writes the replies added after a given size, and
 * DecodeConversationState reads a whole state followed by any later bytes into a history. The
 * history's lineage tells whether appending the bytes since is allowed; it stays while new replies
 * are added and changes when a reply is given again. Bytes that do not follow a state are refused
 * with a corruption status and leave the target history as it was.
 */
#include "reply/conversation_state.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reply/reply_history.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using Texts = std::vector<std::string>;
using test::RepliesOf;

// Decodes into an empty history and records a failure, with the status message, if the bytes are
// refused.
Texts Decoded(std::string_view bytes) {
  ReplyHistory history;
  const Status status = DecodeConversationState(bytes, history);
  EXPECT_TRUE(status.ok()) << status.message();
  return RepliesOf(history);
}

// A state kept elsewhere, grown by what each step added whenever the
// history's lineage allows and written whole otherwise, reads back as the
// history: through new replies, replies given again (which reorder those
// before them), clears and steps that add nothing.
TEST(ConversationStateTest, AStateGrownByWhatWasAddedReadsBackAsTheHistory) {
  // A fixed seed makes the 3000 steps the same on each run.
  std::mt19937 random(11);
  ReplyHistory history;
  std::string kept = EncodeConversationState(history);
  int grown = 0;
  int whole = 0;
  for (int step = 0; step < 3000; ++step) {
    const std::uint64_t lineage = history.lineage();
    const std::size_t size = history.size();
    // Of 100 picks, 1 clears, 9 add one of four often repeated replies, 80 add one of 5000 mostly
    // new replies, and 10 add nothing.
    const auto pick = random() % 100;
    if (pick == 0) {
      history.Clear();
    } else if (pick < 10) {
      history.Add("often " + std::to_string(random() % 4));
    } else if (pick < 90) {
      history.Add("reply " + std::to_string(random() % 5000));
    }
    // With the same lineage, only replies were appended after size, so the bytes since extend the
    // kept state; otherwise the kept state is written whole.
    if (history.lineage() == lineage) {
      kept += EncodeConversationStateSince(history, size);
      ++grown;
    } else {
      kept = EncodeConversationState(history);
      ++whole;
    }
    ASSERT_EQ(Decoded(kept), RepliesOf(history)) << "step " << step;
  }
  // Both paths must be taken often for the comparison to cover each of them.
  EXPECT_GT(grown, 1000);
  EXPECT_GT(whole, 100);
}

// Former bug: a reply given again moved to the end while the lineage
// stayed, and the bytes since named it a second time.
TEST(ConversationStateTest, AReplyGivenAgainStartsANewLineage) {
  ReplyHistory history;
  history.Add("a");
  history.Add("b");
  const std::uint64_t lineage = history.lineage();
  history.Add("c");
  EXPECT_EQ(history.lineage(), lineage) << "a new reply keeps it";
  history.Add("a");
  EXPECT_NE(history.lineage(), lineage) << "a reply given again changes it";
  const ReplyHistory copy(history);
  EXPECT_EQ(copy.lineage(), history.lineage()) << "a copy holds the same replies";
  // A size equal to the history's size leaves nothing added, so the bytes since are empty.
  EXPECT_EQ(EncodeConversationStateSince(history, history.size()), "");
}

TEST(ConversationStateTest, BytesSinceThatDoNotFollowAStateAreNoState) {
  ReplyHistory history;
  history.Add("one");
  history.Add("two");
  const std::string base = EncodeConversationState(history);
  history.Add("three");
  history.Add("four");
  const std::string later = EncodeConversationStateSince(history, 2);
  // A whole state followed by the bytes since its size reads back as the full history; the bad
  // cases below are varied from this pair.
  ASSERT_EQ(Decoded(base + later), RepliesOf(history));

  struct Case {
    std::string name;
    std::string bytes;
    std::string why;
  };
  std::vector<Case> cases = {
      {"later bytes alone", later, "it does not begin as a conversation state does"},
      {"a whole state after a whole state", base + base, "bytes follow its last reply"},
      {"the later bytes twice", base + later + later, "it holds a reply twice"},
  };
  // Every strict prefix of the later bytes must be refused, so a cut at any point is caught.
  for (std::size_t length = 1; length < later.size(); ++length) {
    cases.push_back(
        {"later bytes cut to " + std::to_string(length), base + later.substr(0, length), ""});
  }
  for (std::size_t at = 0; at < later.size(); ++at) {
    std::string flipped = later;
    // XOR with 0x20 flips one bit, in each byte in turn.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
    cases.push_back({"later byte " + std::to_string(at) + " changed", base + flipped, ""});
  }
  for (const Case& c : cases) {
    ReplyHistory read;
    // A reply already in the target shows that a refused decode leaves the history untouched.
    read.Add("before");
    const Status status = DecodeConversationState(c.bytes, read);
    EXPECT_EQ(status.code(), Status::Code::kCorruption) << c.name;
    EXPECT_TRUE(status.message().starts_with("not a conversation state: ")) << c.name;
    if (!c.why.empty()) {
      EXPECT_TRUE(status.message().ends_with(c.why)) << c.name << ": " << status.message();
    }
    EXPECT_EQ(RepliesOf(read), Texts{"before"}) << c.name;
  }
}

}  // namespace
}  // namespace chatmind
