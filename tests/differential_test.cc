// Random minds and conversations, run through the shipped interfaces and
// the plain reference engine by one driver (support/differential_scenario.h):
// every reply, every result and every saved file must be the same bytes.
// One subject is chatmind::Engine, on which the three C functions stand;
// the other one chatmind::Mind with one to five chatmind::Conversations
// taking turns, parked as bytes and restored now and then, against the
// reference engine's one history and previous reply per conversation. Only
// the public interfaces are used, so the tests hold whatever the shipped
// engine keeps inside. See support/differential.h for running them longer
// and rerunning one scenario.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chatmind/engine.hpp"
#include "chatmind/mind.hpp"
#include "reference/reference_engine.h"
#include "support/differential.h"
#include "support/differential_scenario.h"
#include "support/random_mind.h"
#include "support/test_support.h"

#ifndef CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR
#define CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR 1
#endif

namespace chatmind::test {
namespace {

constexpr const char* kBinary = "chatmind_differential_test";

// chatmind::Engine, whose fallback reply comes from a settings file.
class EngineSubject : public DifferentialSubject {
 public:
  EngineSubject(RandomMind& random, const TempDir& dir, DifferenceReport& report)
      : shipped_(dir.Path("chatmind.INI")), reference_(MakeReference(random, dir, report)) {}

  Calls calls() const override { return {"GetReplyTo", "LoadMind", "SaveMind"}; }
  std::string ShippedReply(std::size_t, std::string_view line) override {
    return std::string(shipped_.GetReplyTo(line));
  }
  std::string ReferenceReply(std::size_t, std::string_view line) override {
    return reference_.GetReplyTo(line);
  }
  bool ShippedLoad(const std::string& path) override { return shipped_.LoadMind(path); }
  bool ReferenceLoad(const std::string& path) override { return reference_.LoadMind(path); }
  bool ShippedSave(const std::string& path) override { return shipped_.SaveMind(path); }
  bool ReferenceSave(const std::string& path) override { return reference_.SaveMind(path); }
  unsigned NulJunkPercent() const override { return 20; }
  unsigned NoReloadPercent() const override { return 40; }

 private:
  // Writes the settings file the shipped engine reads, or none, and makes
  // the reference engine with the fallback reply that gives.
  static reference::ReferenceEngine MakeReference(RandomMind& random, const TempDir& dir,
                                                  DifferenceReport& report) {
    if (random.Percent(25)) return reference::ReferenceEngine();
    const std::string fallback = random.Percent(10) ? "" : random.Text();
    // Quotes keep the value as it is, spaces at its ends included.
    WriteBytes(dir.Path("chatmind.INI"), "[Search]\r\nNotClear=\"" + fallback + "\"\r\n");
    report.Trace() << "settings: NotClear=" << Printable(fallback) << "\n";
    return reference::ReferenceEngine(fallback);
  }

  Engine shipped_;
  reference::ReferenceEngine reference_;
};

// chatmind::Mind with several conversations, whose fallback reply is an
// option.
class MindSubject : public DifferentialSubject {
 public:
  static constexpr std::size_t kMostConversations = 5;

  MindSubject(RandomMind& random, DifferenceReport& report, bool review = false)
      : fallback_(random.Percent(25) ? "" : random.Text()),
        shipped_(Options(fallback_, review)),
        reference_(fallback_, review) {
    report.Trace() << "fallback " << Printable(fallback_) << (review ? ", review" : "") << "\n";
    const std::size_t count = 1 + random.Below(kMostConversations);
    for (std::size_t i = 0; i < count; ++i) shipped_conversations_.emplace_back(shipped_);
    reference_conversations_.resize(count);
  }

  Calls calls() const override { return {"Reply", "Load", "Save"}; }

  std::optional<std::size_t> TakeTurn(RandomMind& random, DifferenceReport& report) override {
    const std::size_t which = random.Below(shipped_conversations_.size());
    Conversation& shipped = shipped_conversations_[which];
    if (random.Percent(5)) {
      // Parked and brought back: the conversation goes on from its bytes.
      Conversation restored(shipped_);
      if (!restored.RestoreState(shipped.State()).ok()) {
        ADD_FAILURE() << "a conversation's own state was refused";
        return std::nullopt;
      }
      shipped = std::move(restored);
      report.Trace() << "conversation " << which << " parked and restored\n";
    } else if (random.Percent(3)) {
      shipped = Conversation(shipped_);
      reference_conversations_[which] = reference::ReferenceConversation();
      report.Trace() << "conversation " << which << " begins anew\n";
    }
    return which;
  }

  std::string Speaker(std::size_t which) const override {
    return "conversation " + std::to_string(which) + ": ";
  }
  std::string ShippedReply(std::size_t which, std::string_view line) override {
    return shipped_conversations_[which].Reply(line);
  }
  std::string ReferenceReply(std::size_t which, std::string_view line) override {
    return reference_.Reply(reference_conversations_[which], line);
  }
  bool ShippedLoad(const std::string& path) override { return shipped_.Load(path).ok(); }
  bool ReferenceLoad(const std::string& path) override { return reference_.Load(path); }
  bool ShippedSave(const std::string& path) override { return shipped_.Save(path).ok(); }
  bool ReferenceSave(const std::string& path) override { return reference_.Save(path); }
  unsigned NoReloadPercent() const override { return 80; }

  std::pair<std::size_t, std::size_t> Forget(std::string_view key,
                                             std::string_view reply) override {
    const StatusOr<std::size_t> forgotten = shipped_.Forget(key, reply);
    if (!forgotten.ok() && forgotten.status().code() != Status::Code::kNotFound) {
      ADD_FAILURE() << forgotten.status().message();
    }
    return {forgotten.ok() ? forgotten.value() : 0, reference_.Forget(key, reply)};
  }

  std::pair<Pairs, Pairs> Pending() override {
    Pairs shipped;
    for (const TaughtPair& pair : ShippedPending()) shipped.emplace_back(pair.key, pair.reply);
    return {shipped, Pairs(reference_.pending().begin(), reference_.pending().end())};
  }

  void Review(std::size_t index, bool approve) override {
    const std::uint64_t id = ShippedPending()[index].id;
    const Status reviewed = approve ? shipped_.Approve(id).status() : shipped_.Reject(id);
    if (!reviewed.ok()) ADD_FAILURE() << reviewed.message();
    if (approve) {
      reference_.Approve(index);
    } else {
      reference_.Reject(index);
    }
  }

  const MindLists* ReferenceLists() const override { return &reference_.lists(); }

 private:
  static MindOptions Options(const std::string& fallback, bool review) {
    MindOptions options;
    options.fallback_reply = fallback;
    if (review) options.learning = Learning::kReview;
    return options;
  }

  std::vector<TaughtPair> ShippedPending() const {
    std::vector<TaughtPair> pending;
    std::uint64_t after = 0;
    for (TaughtPage page; (page = shipped_.ListTaught(after, 7)).pairs.size() > 0;) {
      for (const TaughtPair& pair : page.pairs) {
        if (pair.state == TaughtPair::State::kPending) pending.push_back(pair);
      }
      after = page.pairs.back().id;
      if (!page.more) break;
    }
    return pending;
  }

  const std::string fallback_;
  Mind shipped_;
  reference::ReferenceMind reference_;
  std::vector<Conversation> shipped_conversations_;
  std::vector<reference::ReferenceConversation> reference_conversations_;
};

void RunFamily(const Family& family, const SubjectMaker& make_subject) {
  const SeedRange seeds = SeedsOf(family, CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR);
  for (std::uint64_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
    if (!RunDifferentialScenario(family, seed, kBinary, make_subject)) break;
  }
}

std::string FamilyName(const ::testing::TestParamInfo<Family>& family) { return family.param.name; }

class DifferentialTest : public ::testing::TestWithParam<Family> {};

TEST_P(DifferentialTest, EnginesAgree) {
  RunFamily(GetParam(), [](RandomMind& random, const TempDir& dir, DifferenceReport& report) {
    return std::make_unique<EngineSubject>(random, dir, report);
  });
}

INSTANTIATE_TEST_SUITE_P(Families, DifferentialTest, ::testing::ValuesIn(Families()), FamilyName);

class ConversationsDifferentialTest : public ::testing::TestWithParam<Family> {};

TEST_P(ConversationsDifferentialTest, MindsAgree) {
  RunFamily(GetParam(), [](RandomMind& random, const TempDir&, DifferenceReport& report) {
    return std::make_unique<MindSubject>(random, report);
  });
}

INSTANTIATE_TEST_SUITE_P(Families, ConversationsDifferentialTest, ::testing::ValuesIn(Families()),
                         FamilyName);

// Forgetting pairs, loaded and learned, and reviewing those held, with
// learning on or by review; the reference engine forgets by removing the
// pairs from its lists.
class CurationDifferentialTest : public ::testing::TestWithParam<Family> {};

TEST_P(CurationDifferentialTest, MindsAgree) {
  RunFamily(GetParam(), [](RandomMind& random, const TempDir&, DifferenceReport& report) {
    const bool review = random.Percent(60);
    return std::make_unique<MindSubject>(random, report, review);
  });
}

INSTANTIATE_TEST_SUITE_P(Families, CurationDifferentialTest,
                         ::testing::ValuesIn(CurationFamilies()), FamilyName);

}  // namespace
}  // namespace chatmind::test
