/*
 * Drives one differential scenario. A seeded RandomMind writes a first mind file and then picks
 * weighted operations. Scenario runs each operation through the DifferentialSubject's shipped and
 * reference sides, and DifferenceReport checks that they agree. Every random draw happens in a
 * fixed order, so a seed replays the same steps. A step returns false at the first disagreement,
 * which ends the run. Traces are written only after agreement, so a report shows the steps that
 * led up to the difference.
 */
#include "support/differential_scenario.h"

#include <gtest/gtest.h>

namespace chatmind::test {
namespace {

// Owns everything one run needs; the temporary directory and the files in it go when the scenario
// does.
class Scenario {
 public:
  Scenario(const Family& family, std::uint64_t seed, const char* test_binary,
           const SubjectMaker& make_subject)
      : family_(family),
        random_(seed),
        report_(family, seed, test_binary),
        subject_(make_subject(random_, dir_, report_)),
        calls_(subject_->calls()) {}

  bool Run() {
    WriteBytes(first_mind_, random_.MindFile(family_.mind));
    // One scenario in ten starts with nothing loaded; a first load on which the engines differ
    // ends the run.
    if (random_.Percent(90) && !LoadBoth(first_mind_, "first file")) return false;
    for (std::size_t step = 0; step < family_.steps; ++step) {
      report_.Step(step);
      // Weighted picks an index by the family's per-operation weights, which is read as an
      // Operation.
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
        // The NulJunkPercent check comes first, so a subject with no junk percent draws nothing
        // here. Its seeds then keep the same sequence of draws. std::string("\0junk", 5) keeps the
        // NUL, which a plain literal would end at.
        return LoadBoth(
            subject_->NulJunkPercent() > 0 && random_.Percent(subject_->NulJunkPercent())
                ? first_mind_ + std::string("\0junk", 5)
                : first_mind_,
            "first file");
      case kLoadNew: {
        // The step number makes each new file's name distinct, e.g. mind-7.mind at step 7.
        const std::string path = dir_.Path("mind-" + std::to_string(report_.step()) + ".mind");
        WriteBytes(path, random_.MindFile(family_.mind));
        return LoadBoth(path, "new file made at this step");
      }
      case kLoadNothing:
        // Half the time a path that does not exist, half the time an empty one.
        return random_.Percent(50) ? LoadBoth(dir_.Path("absent.mind"), "missing file")
                                   : LoadBoth("", "\"\"");
      case kSave:
        return Save();
      case kFailedSave:
        return SaveBoth(dir_.Path("missing/bot.mind"), "into a missing directory");
      case kEmptySave:
        return SaveBoth("", "\"\"");
      case kForget:
        return Forget();
      case kApprove:
        return Review(true);
      case kReject:
        return Review(false);
      case kOperations:
        break;
    }
    // Reached only for kOperations, which counts the operations and is no step.
    return false;
  }

  // Names a call for reports, e.g. LoadMind(first file).
  std::string Call(std::string_view call, std::string_view argument) const {
    return std::string(call) + "(" + std::string(argument) + ")";
  }

  bool Reply() {
    const std::optional<std::size_t> which = subject_->TakeTurn(random_, report_);
    // No turn could be taken, so there is nothing to compare and the run stops.
    if (!which) return false;
    const std::string line = random_.UserLine(heard_);
    const std::string shipped = subject_->ShippedReply(*which, line);
    const std::string what = subject_->Speaker(*which) + Call(calls_.reply, Printable(line));
    if (!report_.Agree(what, shipped, subject_->ReferenceReply(*which, line))) return false;
    // Only non-empty replies feed the lines that later steps say. These replies are already known
    // to be equal in both engines.
    if (!shipped.empty()) heard_.push_back(shipped);
    report_.Trace() << what << " -> " << Printable(shipped) << "\n";
    return true;
  }

  bool LoadBoth(const std::string& path, std::string_view described) {
    return report_.AgreeResults(Call(calls_.load, described), subject_->ShippedLoad(path),
                                subject_->ReferenceLoad(path));
  }

  bool SaveBoth(const std::string& path, std::string_view described) {
    return report_.AgreeResults(Call(calls_.save, described), subject_->ShippedSave(path),
                                subject_->ReferenceSave(path));
  }

  // Forgets a pair of the reference's lists, a loaded or a learned one, or
  // now and then one that neither holds.
  bool Forget() {
    const MindLists* lists = subject_->ReferenceLists();
    // A subject without reference lists does not forget, so the step passes and nothing is drawn.
    if (lists == nullptr) return true;
    std::string key = random_.Text() + ".";
    std::string reply = random_.Text() + "!";
    const std::size_t pairs = lists->PhraseKeys().size();
    // Percent is drawn only when a pair is held. In 85 of 100 draws a held pair is forgotten;
    // otherwise the made-up pair is used, and each engine reports its own count for it.
    if (pairs > 0 && random_.Percent(85)) {
      const std::size_t at = random_.Below(pairs);
      key = lists->PhraseKeys()[at];
      reply = lists->PhraseReplies()[at];
    }
    const auto [shipped, reference] = subject_->Forget(key, reply);
    const std::string what = "Forget(" + Printable(key) + ", " + Printable(reply) + ")";
    // The counts are compared as decimal text so that Agree can show them.
    if (!report_.Agree(what, std::to_string(shipped), std::to_string(reference))) return false;
    report_.Trace() << what << " -> " << shipped << "\n";
    return true;
  }

  // Approves or rejects a pending pair, the same in both.
  bool Review(bool approve) {
    const auto [shipped, reference] = subject_->Pending();
    const auto text = [](const Pairs& pairs) {
      std::string all;
      for (const auto& [key, reply] : pairs)
        all += Printable(key) + " -> " + Printable(reply) + "; ";
      return all;
    };
    if (!report_.Agree("the pairs held for review", text(shipped), text(reference))) return false;
    // With nothing pending, nothing is drawn or reviewed.
    if (shipped.empty()) return true;
    // The index is drawn from the shipped list. That list just matched the reference's, so the
    // index names the same pair in both.
    const std::size_t index = random_.Below(shipped.size());
    subject_->Review(index, approve);
    report_.Trace() << (approve ? "Approve(" : "Reject(") << text({shipped[index]}) << ")\n";
    return true;
  }

  // Each engine saves to a file of its own; the files must be equal, and
  // now and then each engine loads its file back.
  bool Save() {
    const std::string shipped_path = dir_.Path("shipped.mind");
    const std::string reference_path = dir_.Path("reference.mind");
    const bool saved = subject_->ShippedSave(shipped_path);
    if (!report_.AgreeResults(Call(calls_.save, "file"), saved,
                              subject_->ReferenceSave(reference_path))) {
      return false;
    }
    // Both saves failed alike, so there are no files to compare.
    if (!saved) return true;
    if (!report_.AgreeFiles(ReadBytes(shipped_path), ReadBytes(reference_path))) return false;
    // The reload draw comes after the file check, so a save whose files differ stops before it.
    if (random_.Percent(subject_->NoReloadPercent())) return true;
    // Each engine loads back the file it wrote itself.
    return report_.AgreeResults(Call(calls_.load, "the saved file"),
                                subject_->ShippedLoad(shipped_path),
                                subject_->ReferenceLoad(reference_path));
  }

  const Family& family_;
  RandomMind random_;
  DifferenceReport report_;
  TempDir dir_;
  const std::string first_mind_ = dir_.Path("first.mind");
  // Members are built in declaration order, not initializer order. dir_ and first_mind_ are
  // declared before subject_, so make_subject receives a directory that already exists; calls_
  // must stay after subject_.
  std::unique_ptr<DifferentialSubject> subject_;
  const DifferentialSubject::Calls calls_;
  // The non-empty replies heard so far, from which UserLine may draw lines.
  std::vector<std::string> heard_;
};

}  // namespace

bool RunDifferentialScenario(const Family& family, std::uint64_t seed, const char* test_binary,
                             const SubjectMaker& make_subject) {
  // The scenario and its directory live only for this call.
  return Scenario(family, seed, test_binary, make_subject).Run();
}

}  // namespace chatmind::test
