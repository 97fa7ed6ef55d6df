#ifndef CHATMIND_TESTS_REFERENCE_REFERENCE_ENGINE_H_
#define CHATMIND_TESTS_REFERENCE_REFERENCE_ENGINE_H_

#include <string>
#include <string_view>

#include "format/mind_lists.h"
#include "reference/plain_text.h"

namespace chatmind::reference {

// "Не понял.", the fallback reply when none is set.
inline constexpr std::string_view kNotUnderstood = "\xCD\xE5 \xEF\xEE\xED\xFF\xEB.";

// One conversation with a ReferenceMind: the replies since its last
// fallback, and its previous reply.
struct ReferenceConversation {
  StringList history;
  std::string last_reply;
};

// The plain mind that the shipped one must agree with, byte for byte: its
// lists are walked and every entry and rule classified anew on every reply.
// Used only by tests and benchmarks; slow by design. Any number of
// conversations take turns over it, each with its own state.
class ReferenceMind {
 public:
  // An empty `fallback_reply` gives "Не понял.".
  explicit ReferenceMind(std::string fallback_reply = std::string(kNotUnderstood));

  // Answers `text` in `conversation`, as chatmind::Conversation::Reply does,
  // and learns from it.
  std::string Reply(ReferenceConversation& conversation, std::string_view text);

  // As chatmind::Mind::Load and Save: a save that writes the file goes on
  // from the bytes it wrote; one that fails changes nothing.
  bool Load(std::string_view path);
  bool Save(std::string_view path);

  // A save as the C interface does it: once the file is written the lists
  // are emptied; when writing fails they stay, reordered.
  bool SaveAndUnload(std::string_view path);

  const MindLists& lists() const { return lists_; }

 private:
  MindLists lists_;
  std::string fallback_reply_;
};

// ReferenceMind with one conversation, behaving as chatmind::Engine does,
// except that the fallback reply is fixed at construction instead of read
// from a settings file.
class ReferenceEngine {
 public:
  explicit ReferenceEngine(std::string fallback_reply = std::string(kNotUnderstood))
      : mind_(std::move(fallback_reply)) {}

  // The reply to `text` (everything after a NUL ignored); the mind learns.
  std::string GetReplyTo(std::string_view text);

  // As chatmind::Engine::LoadMind and SaveMind.
  bool LoadMind(std::string_view path);
  bool SaveMind(std::string_view path);

 private:
  ReferenceMind mind_;
  ReferenceConversation conversation_;
};

}  // namespace chatmind::reference

#endif  // CHATMIND_TESTS_REFERENCE_REFERENCE_ENGINE_H_
