// A mind file and several conversations over one mind, with loads, saves
// that go on from the saved file, and conversations parked as bytes, run
// through chatmind::Mind and the plain reference engine: every reply,
// every result and every saved file must be the same bytes.
//
// Input: two bytes giving the mind file's length (little-endian), the mind
// file, then steps. A step is an operation byte; a reply step's text runs
// to the next line feed, and the byte's high bits pick the conversation.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chatmind/mind.hpp"
#include "fuzz/fuzz_check.h"
#include "fuzz/scenario_input.h"
#include "reference/reference_engine.h"
#include "support/test_support.h"

namespace chatmind::fuzz {
namespace {

constexpr std::size_t kMaxInputSize = 1 << 12;
constexpr std::size_t kConversations = 4;

class Conversations {
 public:
  explicit Conversations(const test::TempDir& dir)
      : mind_file_(dir.Path("input.mind")),
        shipped_path_(dir.Path("shipped.mind")),
        reference_path_(dir.Path("reference.mind")),
        missing_path_(dir.Path("missing/input.mind")),
        shipped_conversations_{Conversation(shipped_), Conversation(shipped_),
                               Conversation(shipped_), Conversation(shipped_)} {}

  void Run(std::string_view input) {
    const ScenarioInput scenario = SplitScenario(input);
    input = scenario.steps;
    test::WriteBytes(mind_file_, scenario.mind_file);
    Load(mind_file_);
    while (!input.empty()) {
      const auto operation = static_cast<unsigned char>(input.front());
      input.remove_prefix(1);
      const std::size_t which = (operation >> 4) % kConversations;
      switch (operation % 8) {
        case 4:
          Park(which);
          break;
        case 5:
          Load(operation & 0x80 ? missing_path_ : mind_file_);
          break;
        case 6:
          Save(operation & 0x80 ? missing_path_ : shipped_path_);
          break;
        default:
          Reply(which, TakeLine(input));
      }
    }
  }

 private:
  void Reply(std::size_t which, std::string_view line) {
    Check(shipped_conversations_[which].Reply(line) ==
              reference_.Reply(reference_conversations_[which], line),
          "both minds give the same reply");
  }

  void Park(std::size_t which) {
    Conversation restored(shipped_);
    Check(static_cast<bool>(restored.RestoreState(shipped_conversations_[which].State())),
          "a conversation's own state is taken back");
    shipped_conversations_[which] = std::move(restored);
  }

  void Load(const std::string& path) {
    Check(static_cast<bool>(shipped_.Load(path)) == reference_.Load(path),
          "both minds load a file alike");
  }

  void Save(const std::string& path) {
    const bool failing = path == missing_path_;
    const bool saved = static_cast<bool>(shipped_.Save(path));
    Check(saved == reference_.Save(failing ? path : reference_path_), "both minds save alike");
    if (!saved) return;
    Check(test::ReadBytes(shipped_path_) == test::ReadBytes(reference_path_),
          "both minds write the same file");
  }

  const std::string mind_file_;
  const std::string shipped_path_;
  const std::string reference_path_;
  const std::string missing_path_;
  Mind shipped_;
  reference::ReferenceMind reference_;
  std::array<Conversation, kConversations> shipped_conversations_;
  std::array<reference::ReferenceConversation, kConversations> reference_conversations_;
};

}  // namespace
}  // namespace chatmind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > chatmind::fuzz::kMaxInputSize) return 0;
  static const chatmind::test::TempDir dir;
  chatmind::fuzz::Conversations(dir).Run(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
