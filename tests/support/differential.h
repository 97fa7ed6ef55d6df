#ifndef CHATMIND_TESTS_SUPPORT_DIFFERENTIAL_H_
#define CHATMIND_TESTS_SUPPORT_DIFFERENTIAL_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "support/random_mind.h"
#include "support/test_support.h"

// What the differential tests share: the families of random scenarios that
// run through the shipped engine and the reference engine, and how a
// difference between them is reported.
//
// CHATMIND_DIFFERENTIAL_SCENARIOS sets the number of scenarios of each
// family, CHATMIND_DIFFERENTIAL_SEED the seed of the first (the others
// follow it), for longer runs by hand and to rerun a failure alone.
namespace chatmind::test {

enum Operation {
  kReply,
  kLoadAgain,    // the scenario's first mind file once more
  kLoadNew,      // a newly made mind file
  kLoadNothing,  // a missing file or an empty path
  kSave,         // then, mostly, load what was saved
  kFailedSave,   // into a missing directory
  kEmptySave,
  kForget,   // a pair the mind holds, now and then one it does not
  kApprove,  // a pair held for review
  kReject,
  kOperations
};

// A kind of scenario: the shape of its mind files and how often each
// operation comes. Each family is a test of its own, so they run in parallel.
struct Family {
  const char* name;
  std::uint64_t first_seed;
  std::uint64_t scenarios;
  std::size_t steps;
  MindShape mind;
  std::array<unsigned, kOperations> operations;
};

// Names the family in gtest's messages instead of dumping its bytes.
void PrintTo(const Family& family, std::ostream* out);

std::span<const Family> Families();

// The families that also forget pairs and review those held for review,
// which only a mind with conversations does.
std::span<const Family> CurationFamilies();

// The seeds of the scenarios to run of `family`, scaled down by `divisor`
// unless the environment says otherwise.
struct SeedRange {
  std::uint64_t first;
  std::uint64_t count;
};
SeedRange SeedsOf(const Family& family, std::uint64_t divisor);

// Follows one scenario's steps, and reports the first difference between
// the engines as a test failure with the steps before it and the command
// that reruns the scenario.
class DifferenceReport {
 public:
  DifferenceReport(const Family& family, std::uint64_t seed, const char* test_binary)
      : family_(family), seed_(seed), test_binary_(test_binary) {}

  void Step(std::size_t step) { step_ = step; }
  std::size_t step() const { return step_; }

  // Notes what happened at this step.
  std::ostream& Trace() { return trace_ << step_ << ": "; }

  // True when `shipped` and `reference` agree; otherwise reports the
  // difference in `what`.
  bool Agree(const std::string& what, const std::string& shipped, const std::string& reference);

  // As Agree, for two results.
  bool AgreeResults(const std::string& what, bool shipped, bool reference);

  // As Agree, for two saved files: shows the line where they first differ.
  bool AgreeFiles(const std::string& shipped, const std::string& reference);

 private:
  const Family& family_;
  const std::uint64_t seed_;
  const char* test_binary_;
  std::ostringstream trace_;
  std::size_t step_ = 0;
};

}  // namespace chatmind::test

#endif  // CHATMIND_TESTS_SUPPORT_DIFFERENTIAL_H_
