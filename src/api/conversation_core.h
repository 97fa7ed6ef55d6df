/*
 * Holds one conversation's own state beside a reference to the shared Mind::Core; Reply hands the
 * history, label and output slots to the mind, which fills the outcome, the shared pair and, only
 * while explaining is on, the explanation.
 */
#ifndef CHATMIND_API_CONVERSATION_CORE_H_
#define CHATMIND_API_CONVERSATION_CORE_H_

#include "api/mind_core.h"
#include "chatmind/mind.hpp"
#include "reply/reply_history.h"

namespace chatmind {

// One conversation's own state, apart from the knowledge it shares.
class Conversation::Core {
 public:
  explicit Core(Mind::Core& mind) : mind_(mind) {}

  std::string Reply(std::string_view text) {
    // Only the text before the first NUL byte is replied to.
    return mind_.Reply(history_, text.substr(0, text.find('\0')), label_,
                       explaining_ == Explaining::kOn ? &explanation_ : nullptr, outcome_,
                       shared_);
  }

  // Null unless the last reply handed out a pair.
  const TaughtPair* shared() const { return outcome_.shared ? &shared_ : nullptr; }

  void SetLabel(std::string_view label) { label_ = label; }

  void SetExplaining(Explaining explaining) {
    explaining_ = explaining;
    // Clears any earlier explanation whenever the mode is set.
    explanation_ = ReplyExplanation();
  }

  const ReplyOutcome& outcome() const { return outcome_; }
  const ReplyExplanation& explanation() const { return explanation_; }
  ReplyHistory& history() { return history_; }
  const ReplyHistory& history() const { return history_; }

 private:
  Mind::Core& mind_;
  ReplyHistory history_;
  std::string label_;
  ReplyOutcome outcome_;
  TaughtPair shared_;
  Explaining explaining_ = Explaining::kOff;
  ReplyExplanation explanation_;
};

}  // namespace chatmind

#endif  // CHATMIND_API_CONVERSATION_CORE_H_
