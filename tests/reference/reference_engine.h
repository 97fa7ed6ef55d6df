#ifndef CHATMIND_TESTS_REFERENCE_REFERENCE_ENGINE_H_
#define CHATMIND_TESTS_REFERENCE_REFERENCE_ENGINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // An empty `fallback_reply` gives "Не понял.". With `review`, a pair a
  // conversation teaches is held until it is approved.
  explicit ReferenceMind(std::string fallback_reply = std::string(kNotUnderstood),
                         bool review = false);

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

  // Removes every phrase pair (key, reply) from the lists, with the index
  // entries of their sentences, renumbering the others; returns how many.
  std::size_t Forget(std::string_view key, std::string_view reply);

  // The pairs held for review, oldest first.
  const std::vector<std::pair<std::string, std::string>>& pending() const { return pending_; }

  // Learns the pending pair at `index` unless the lists hold it by now,
  // and drops it from review; Reject only drops it.
  void Approve(std::size_t index);
  void Reject(std::size_t index);

  const MindLists& lists() const { return lists_; }

 private:
  MindLists lists_;
  std::string fallback_reply_;
  bool review_;
  std::vector<std::pair<std::string, std::string>> pending_;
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
