/*
 * Holds one conversation's reply history and explanation setting, and forwards each reply to the
 * shared Mind::Core, passing a place for the explanation only while explaining is on.
 */
#ifndef CHATMIND_INTERFACE_CONVERSATION_CORE_H_
#define CHATMIND_INTERFACE_CONVERSATION_CORE_H_

#include "chatmind/mind.hpp"
#include "interface/mind_core.h"
#include "reply/compose_reply.h"
#include "reply/reply_history.h"

namespace chatmind {

// One conversation's own state, apart from the knowledge it shares.
class Conversation::Core {
 public:
  // Replies by `rules`, which must outlive the conversation.
  Core(Mind::Core& mind, const ReplyRules& rules) : mind_(mind), rules_(rules) {}

  std::string Reply(std::string_view text) {
    // Text after the first NUL byte is dropped, so a reply sees only what a C string of it would
    // hold.
    return mind_.Reply(history_, text.substr(0, text.find('\0')), rules_,
                       explaining_ == Explaining::kOn ? &explanation_ : nullptr);
  }

  void SetExplaining(Explaining explaining) {
    explaining_ = explaining;
    // Every change of setting clears the stored explanation, so no explanation outlives the
    // change.
    explanation_ = ReplyExplanation();
  }

  const ReplyExplanation& explanation() const { return explanation_; }
  ReplyHistory& history() { return history_; }
  const ReplyHistory& history() const { return history_; }

 private:
  Mind::Core& mind_;
  const ReplyRules& rules_;
  ReplyHistory history_;
  Explaining explaining_ = Explaining::kOff;
  ReplyExplanation explanation_;
};

}  // namespace chatmind

#endif  // CHATMIND_INTERFACE_CONVERSATION_CORE_H_
