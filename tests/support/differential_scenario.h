#ifndef CHATMIND_TESTS_SUPPORT_DIFFERENTIAL_SCENARIO_H_
#define CHATMIND_TESTS_SUPPORT_DIFFERENTIAL_SCENARIO_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/differential.h"
#include "support/random_mind.h"
#include "support/test_support.h"

// The one driver of the differential tests: a scenario of random mind files,
// replies, loads and saves, run through a shipped interface and the
// reference engine side by side until they first differ.
namespace chatmind::test {

// How one interface takes a scenario's steps, shipped and reference alike.
class DifferentialSubject {
 public:
  virtual ~DifferentialSubject() = default;

  // How reports name the interface's calls: "GetReplyTo", "LoadMind" and
  // "SaveMind", say.
  struct Calls {
    std::string_view reply;
    std::string_view load;
    std::string_view save;
  };
  virtual Calls calls() const = 0;

  // Which conversation replies next; it may be parked and restored, or
  // begun anew, first. Nothing when that went wrong. One engine has only
  // conversation 0, which draws nothing.
  virtual std::optional<std::size_t> TakeTurn(RandomMind& /*random*/,
                                              DifferenceReport& /*report*/) {
    return 0;
  }

  // How reports name the conversation `which` before its call: "" for one
  // engine.
  virtual std::string Speaker(std::size_t /*which*/) const { return {}; }

  // The replies of conversation `which` to `line`: shipped, then reference.
  virtual std::string ShippedReply(std::size_t which, std::string_view line) = 0;
  virtual std::string ReferenceReply(std::size_t which, std::string_view line) = 0;

  // Loads and saves, each engine with its own path where they differ.
  virtual bool ShippedLoad(const std::string& path) = 0;
  virtual bool ReferenceLoad(const std::string& path) = 0;
  virtual bool ShippedSave(const std::string& path) = 0;
  virtual bool ReferenceSave(const std::string& path) = 0;

  // Forgetting and review, which only a subject of CurationFamilies takes:
  // how many pairs (key, reply) each forgot, shipped then reference (0 for
  // none held); the pairs each holds for review, oldest first; and
  // approving or rejecting the pending pair at `index` in both.
  virtual std::pair<std::size_t, std::size_t> Forget(std::string_view /*key*/,
                                                     std::string_view /*reply*/) {
    return {0, 0};
  }
  virtual std::pair<Pairs, Pairs> Pending() { return {}; }
  virtual void Review(std::size_t /*index*/, bool /*approve*/) {}
  // The reference's phrase lists, of which forgetting picks a pair; none
  // for a subject that does not forget.
  virtual const MindLists* ReferenceLists() const { return nullptr; }

  // How often, in percent, a load of the first file names it with junk
  // after a NUL, which is no part of a path (0: never, and nothing is
  // drawn); and how often a save is not loaded back by both.
  virtual unsigned NulJunkPercent() const { return 0; }
  virtual unsigned NoReloadPercent() const = 0;
};

// Makes the subject of one scenario, which may draw from `random`, write
// files into `dir` and note what it chose in `report`.
using SubjectMaker = std::function<std::unique_ptr<DifferentialSubject>(
    RandomMind& random, const TempDir& dir, DifferenceReport& report)>;

// Runs scenario `seed` of `family`; false, with a test failure that reports
// the first difference, when the engines differ. `test_binary` names the
// program in the command that reruns it.
bool RunDifferentialScenario(const Family& family, std::uint64_t seed, const char* test_binary,
                             const SubjectMaker& make_subject);

}  // namespace chatmind::test

#endif  // CHATMIND_TESTS_SUPPORT_DIFFERENTIAL_SCENARIO_H_
