/*
 * Holds the scenario families that the differential tests run the shipped and reference engines
 * through, and reports where the engines part. A family sets its first seed, scenario count,
 * steps, the mind to generate and operation weights. SeedsOf lets two environment variables
 * override the seed and count so one scenario can run alone. DifferenceReport compares one output
 * of both engines at a time and, on a mismatch, prints both values, the steps traced so far and
 * the command that reruns that scenario.
 */
#include "support/differential.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace chatmind::test {
namespace {

// Record weights in RecordKind order: phrase, paren, brace, bar, bracket,
// question, ignored, escape, initial, thought, lookalike. Operation weights
// in Operation order.
const Family kFamilies[] = {
    {.name = "LongConversations",
     .first_seed = 1'000'000,
     .scenarios = 1000,
     .steps = 60,
     .mind = {3, 12, {10, 3, 3, 1, 1, 2, 2, 2, 2, 1, 1}, 5},
     .operations = {93, 1, 1, 1, 0, 3, 1}},
    {.name = "RuleMinds",
     .first_seed = 2'000'000,
     .scenarios = 1000,
     .steps = 30,
     .mind = {10, 30, {6, 8, 8, 1, 1, 4, 5, 1, 1, 1, 1}, 5},
     .operations = {87, 2, 2, 1, 1, 5, 2}},
    {.name = "BraceRules",
     .first_seed = 3'000'000,
     .scenarios = 1000,
     .steps = 30,
     .mind = {4, 20, {4, 1, 12, 1, 1, 3, 8, 1, 1, 1, 1}, 5},
     .operations = {87, 2, 2, 1, 1, 5, 2}},
    {.name = "SavesAndLoads",
     .first_seed = 4'000'000,
     .scenarios = 300,
     .steps = 40,
     .mind = {4, 20, {10, 3, 3, 1, 1, 2, 2, 2, 2, 1, 1}, 5},
     .operations = {58, 10, 6, 3, 8, 12, 3}},
    {.name = "MessyFiles",
     .first_seed = 5'000'000,
     .scenarios = 1000,
     .steps = 25,
     .mind = {8, 30, {8, 3, 3, 2, 2, 2, 2, 2, 2, 3, 4}, 30},
     .operations = {81, 4, 7, 2, 2, 3, 1}},
};

// This family has ten operation weights where the others have seven, so only it draws the last
// three operations.
const Family kCurationFamilies[] = {
    {.name = "Curation",
     .first_seed = 6'000'000,
     .scenarios = 600,
     .steps = 40,
     .mind = {4, 20, {10, 3, 3, 1, 1, 2, 2, 2, 2, 1, 1}, 5},
     .operations = {62, 3, 2, 1, 4, 3, 1, 12, 8, 4}},
};

// An unset or empty variable gives otherwise. Any other text is read as base 10 by strtoull, so
// text with no leading digits, such as abc, gives 0.
std::uint64_t EnvironmentNumber(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

}  // namespace

// GoogleTest uses this to show a family by its name in parameterized test output.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

std::span<const Family> Families() { return kFamilies; }

std::span<const Family> CurationFamilies() { return kCurationFamilies; }

// The divisor shrinks only the default count, by integer division, so 300 scenarios with a divisor
// of 7 gives 42. A count from the environment is used as given.
SeedRange SeedsOf(const Family& family, std::uint64_t divisor) {
  return {EnvironmentNumber("CHATMIND_DIFFERENTIAL_SEED", family.first_seed),
          EnvironmentNumber("CHATMIND_DIFFERENTIAL_SCENARIOS", family.scenarios / divisor)};
}

bool DifferenceReport::Agree(const std::string& what, const std::string& shipped,
                             const std::string& reference) {
  if (shipped == reference) return true;
  ADD_FAILURE() << "The engines differ in scenario " << seed_ << " of " << family_.name << ", step "
                << step_ << ": " << what << "\n  shipped:   " << Printable(shipped)
                << "\n  reference: " << Printable(reference) << "\nSteps before it:\n"
                << trace_.str() << "Rerun it alone: CHATMIND_DIFFERENTIAL_SEED=" << seed_
                << " CHATMIND_DIFFERENTIAL_SCENARIOS=1 " << test_binary_ << " --gtest_filter='*"
                << family_.name << "*'";
  return false;
}

// A matching result goes into the trace so that a later mismatch lists it among the steps before
// it. A mismatch is already reported by Agree and is not traced.
bool DifferenceReport::AgreeResults(const std::string& what, bool shipped, bool reference) {
  const auto text = [](bool result) { return std::string(result ? "true" : "false"); };
  if (!Agree(what, text(shipped), text(reference))) return false;
  Trace() << what << " -> " << text(shipped) << "\n";
  return true;
}

// Shows only the line where the files first differ: at is the first differing byte, or the shorter
// length if one file is a prefix of the other. For shipped ab\ncd against ab\nce, at is 4, the
// search from byte 3 finds the newline at 2, start is 3, and the lines shown are cd and ce.
bool DifferenceReport::AgreeFiles(const std::string& shipped, const std::string& reference) {
  if (shipped == reference) return true;
  std::size_t at = 0;
  while (at < shipped.size() && at < reference.size() && shipped[at] == reference[at]) ++at;
  // Searching from at - 1 finds the newline just before at when at starts a line, so that line is
  // the one shown.
  const std::size_t line = shipped.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = line == std::string::npos || at == 0 ? 0 : line + 1;
  const auto around = [start](const std::string& file) {
    return file.substr(start, file.find('\n', start) - start);
  };
  return Agree("the saved files, at byte " + std::to_string(at) + " of " +
                   std::to_string(shipped.size()) + " and " + std::to_string(reference.size()),
               around(shipped), around(reference));
}

}  // namespace chatmind::test
