// Random minds and several conversations taking turns over one mind, run
// through chatmind::Mind and chatmind::Conversation and through the plain
// reference engine, which keeps one history and one previous reply per
// conversation: every reply, every result and every saved file must be the
// same bytes. Conversations are parked as bytes and restored now and then.
// See support/differential.h for running it longer and rerunning one
// scenario.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chatmind/mind.hpp"
#include "reference/reference_engine.h"
#include "support/differential.h"
#include "support/random_mind.h"
#include "support/test_support.h"

#ifndef CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR
#define CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR 1
#endif

namespace chatmind::test {
namespace {

using reference::ReferenceConversation;
using reference::ReferenceMind;

constexpr std::size_t kMostConversations = 5;

MindOptions OptionsWithFallback(const std::string& fallback) {
  MindOptions options;
  options.fallback_reply = fallback;
  return options;
}

class ConversationsScenario {
 public:
  ConversationsScenario(const Family& family, std::uint64_t seed)
      : family_(family),
        random_(seed),
        report_(family, seed, "chatmind_differential_test"),
        fallback_(random_.Percent(25) ? "" : random_.Text()),
        shipped_(OptionsWithFallback(fallback_)),
        reference_(fallback_) {
    report_.Trace() << "fallback " << Printable(fallback_) << "\n";
    const std::size_t count = 1 + random_.Below(kMostConversations);
    for (std::size_t i = 0; i < count; ++i) shipped_conversations_.emplace_back(shipped_);
    reference_conversations_.resize(count);
  }

  // Runs every step; stops at the first difference and reports it as a
  // test failure.
  bool Run() {
    WriteBytes(first_mind_, random_.MindFile(family_.mind));
    if (random_.Percent(90) && !LoadBoth(first_mind_, "Load(first file)")) return false;
    for (std::size_t step = 0; step < family_.steps; ++step) {
      report_.Step(step);
      if (!Step(static_cast<Operation>(random_.Weighted(family_.operations)))) return false;
    }
    return true;
  }

 private:
  bool Step(Operation operation) {
    switch (operation) {
      case kReply:
        return Reply();
      case kLoadAgain:
        return LoadBoth(first_mind_, "Load(first file)");
      case kLoadNew: {
        const std::string path = dir_.Path("mind-" + std::to_string(report_.step()) + ".mind");
        WriteBytes(path, random_.MindFile(family_.mind));
        return LoadBoth(path, "Load(new file made at this step)");
      }
      case kLoadNothing:
        return random_.Percent(50) ? LoadBoth(dir_.Path("absent.mind"), "Load(missing file)")
                                   : LoadBoth("", "Load(\"\")");
      case kSave:
        return Save();
      case kFailedSave:
        return SaveBoth(dir_.Path("missing/bot.mind"), "Save(into a missing directory)");
      case kEmptySave:
        return SaveBoth("", "Save(\"\")");
      case kOperations:
        break;
    }
    return false;
  }

  bool Reply() {
    const std::size_t which = random_.Below(shipped_conversations_.size());
    Conversation& shipped = shipped_conversations_[which];
    ReferenceConversation& reference = reference_conversations_[which];
    if (random_.Percent(5)) {
      // Parked and brought back: the conversation goes on from its bytes.
      Conversation restored(shipped_);
      if (!restored.RestoreState(shipped.State())) {
        ADD_FAILURE() << "a conversation's own state was refused";
        return false;
      }
      shipped = std::move(restored);
      report_.Trace() << "conversation " << which << " parked and restored\n";
    } else if (random_.Percent(3)) {
      shipped = Conversation(shipped_);
      reference = ReferenceConversation();
      report_.Trace() << "conversation " << which << " begins anew\n";
    }
    const std::string line = random_.UserLine(heard_);
    const std::string reply = shipped.Reply(line);
    const std::string what =
        "conversation " + std::to_string(which) + ": Reply(" + Printable(line) + ")";
    if (!report_.Agree(what, reply, reference_.Reply(reference, line))) return false;
    if (!reply.empty()) heard_.push_back(reply);
    report_.Trace() << what << " -> " << Printable(reply) << "\n";
    return true;
  }

  bool LoadBoth(const std::string& path, const std::string& what) {
    return report_.AgreeResults(what, static_cast<bool>(shipped_.Load(path)),
                                reference_.Load(path));
  }

  bool SaveBoth(const std::string& path, const std::string& what) {
    return report_.AgreeResults(what, static_cast<bool>(shipped_.Save(path)),
                                reference_.Save(path));
  }

  // Each mind saves to a file of its own and goes on from it; the files
  // must be equal. Now and then a mind loads its file once more, doubling
  // what it knows.
  bool Save() {
    const std::string shipped_path = dir_.Path("shipped.mind");
    const std::string reference_path = dir_.Path("reference.mind");
    const bool saved = static_cast<bool>(shipped_.Save(shipped_path));
    if (!report_.AgreeResults("Save(file)", saved, reference_.Save(reference_path))) return false;
    if (!saved) return true;
    if (!report_.AgreeFiles(ReadBytes(shipped_path), ReadBytes(reference_path))) return false;
    if (random_.Percent(80)) return true;
    return report_.AgreeResults("Load(the saved file)",
                                static_cast<bool>(shipped_.Load(shipped_path)),
                                reference_.Load(reference_path));
  }

  const Family& family_;
  RandomMind random_;
  DifferenceReport report_;
  TempDir dir_;
  const std::string first_mind_ = dir_.Path("first.mind");
  const std::string fallback_;
  Mind shipped_;
  ReferenceMind reference_;
  std::vector<Conversation> shipped_conversations_;
  std::vector<ReferenceConversation> reference_conversations_;
  std::vector<std::string> heard_;
};

class ConversationsDifferentialTest : public ::testing::TestWithParam<Family> {};

TEST_P(ConversationsDifferentialTest, MindsAgree) {
  const SeedRange seeds = SeedsOf(GetParam(), CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR);
  for (std::uint64_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
    if (!ConversationsScenario(GetParam(), seed).Run()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, ConversationsDifferentialTest, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& family) {
                           return std::string(family.param.name);
                         });

}  // namespace
}  // namespace chatmind::test
