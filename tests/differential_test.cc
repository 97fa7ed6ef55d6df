// Random minds and conversations, run through chatmind::Engine and the plain
// reference engine: every reply, every result and every saved file must be
// the same bytes. Only the public interfaces are used, so the test holds
// whatever the shipped engine keeps inside. See support/differential.h for
// running it longer and rerunning one scenario.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chatmind/engine.hpp"
#include "reference/reference_engine.h"
#include "support/differential.h"
#include "support/random_mind.h"
#include "support/test_support.h"

#ifndef CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR
#define CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR 1
#endif

namespace chatmind::test {
namespace {

using reference::ReferenceEngine;

class Scenario {
 public:
  Scenario(const Family& family, std::uint64_t seed)
      : family_(family),
        random_(seed),
        report_(family, seed, "chatmind_differential_test"),
        reference_(MakeReference()) {}

  // Runs every step; stops at the first difference and reports it as a
  // test failure.
  bool Run() {
    WriteBytes(first_mind_, random_.MindFile(family_.mind));
    if (random_.Percent(90) && !LoadBoth(first_mind_, "LoadMind(first file)")) return false;
    for (std::size_t step = 0; step < family_.steps; ++step) {
      report_.Step(step);
      if (!Step(static_cast<Operation>(random_.Weighted(family_.operations)))) return false;
    }
    return true;
  }

 private:
  // Writes the settings file the shipped engine reads, or none, and makes
  // the reference engine with the fallback reply that gives.
  ReferenceEngine MakeReference() {
    if (random_.Percent(25)) return ReferenceEngine();
    const std::string fallback = random_.Percent(10) ? "" : random_.Text();
    // Quotes keep the value as it is, spaces at its ends included.
    WriteBytes(dir_.Path("chatmind.INI"), "[Search]\r\nNotClear=\"" + fallback + "\"\r\n");
    report_.Trace() << "settings: NotClear=" << Printable(fallback) << "\n";
    return ReferenceEngine(fallback);
  }

  bool Step(Operation operation) {
    switch (operation) {
      case kReply:
        return Reply();
      case kLoadAgain:
        // What follows a NUL in a path is no part of it.
        return LoadBoth(random_.Percent(20) ? first_mind_ + std::string("\0junk", 5) : first_mind_,
                        "LoadMind(first file)");
      case kLoadNew: {
        const std::string path = dir_.Path("mind-" + std::to_string(report_.step()) + ".mind");
        WriteBytes(path, random_.MindFile(family_.mind));
        return LoadBoth(path, "LoadMind(new file made at this step)");
      }
      case kLoadNothing:
        return random_.Percent(50) ? LoadBoth(dir_.Path("absent.mind"), "LoadMind(missing file)")
                                   : LoadBoth("", "LoadMind(\"\")");
      case kSave:
        return Save();
      case kFailedSave:
        return SaveBoth(dir_.Path("missing/bot.mind"), "SaveMind(into a missing directory)");
      case kEmptySave:
        return SaveBoth("", "SaveMind(\"\")");
      case kOperations:
        break;
    }
    return false;
  }

  bool Reply() {
    const std::string line = random_.UserLine(heard_);
    const std::string shipped(shipped_.GetReplyTo(line));
    const std::string what = "GetReplyTo(" + Printable(line) + ")";
    if (!report_.Agree(what, shipped, reference_.GetReplyTo(line))) return false;
    if (!shipped.empty()) heard_.push_back(shipped);
    report_.Trace() << what << " -> " << Printable(shipped) << "\n";
    return true;
  }

  bool LoadBoth(const std::string& path, const std::string& what) {
    return report_.AgreeResults(what, shipped_.LoadMind(path), reference_.LoadMind(path));
  }

  bool SaveBoth(const std::string& path, const std::string& what) {
    return report_.AgreeResults(what, shipped_.SaveMind(path), reference_.SaveMind(path));
  }

  // Each engine saves to a file of its own; the files must be equal, and
  // mostly each engine loads its file back, so that learned pairs are
  // indexed at their new positions.
  bool Save() {
    const std::string shipped_path = dir_.Path("shipped.mind");
    const std::string reference_path = dir_.Path("reference.mind");
    const bool saved = shipped_.SaveMind(shipped_path);
    if (!report_.AgreeResults("SaveMind(file)", saved, reference_.SaveMind(reference_path))) {
      return false;
    }
    if (!saved) return true;
    if (!report_.AgreeFiles(ReadBytes(shipped_path), ReadBytes(reference_path))) return false;
    if (random_.Percent(40)) return true;
    return report_.AgreeResults("LoadMind(the saved file)", shipped_.LoadMind(shipped_path),
                                reference_.LoadMind(reference_path));
  }

  const Family& family_;
  RandomMind random_;
  DifferenceReport report_;
  TempDir dir_;
  const std::string first_mind_ = dir_.Path("first.mind");
  Engine shipped_{dir_.Path("chatmind.INI")};
  ReferenceEngine reference_;
  std::vector<std::string> heard_;
};

class DifferentialTest : public ::testing::TestWithParam<Family> {};

TEST_P(DifferentialTest, EnginesAgree) {
  const SeedRange seeds = SeedsOf(GetParam(), CHATMIND_DIFFERENTIAL_SCENARIO_DIVISOR);
  for (std::uint64_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
    if (!Scenario(GetParam(), seed).Run()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, DifferentialTest, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& family) {
                           return std::string(family.param.name);
                         });

}  // namespace
}  // namespace chatmind::test
