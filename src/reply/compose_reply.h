#ifndef CHATMIND_REPLY_COMPOSE_REPLY_H_
#define CHATMIND_REPLY_COMPOSE_REPLY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "chatmind/options.hpp"
#include "chatmind/reply_explanation.hpp"
#include "mind/knowledge.h"
#include "reply/learning_policy.h"
#include "reply/reply_history.h"

namespace chatmind {

// Returns the configured fallback reply; may be empty.
using FallbackReader = std::function<std::string()>;

// What a conversation answers by besides its knowledge.
struct ReplyRules {
  FallbackReader fallback;
  LearningPolicy learning;
};

// What became of the pair a reply taught.
struct Lesson {
  bool learned = false;
  bool held = false;
  bool shared = false;
};

// Takes the pairs that replies teach, once the learning policy allows them:
// learns them, or holds them for review. May be called from many threads
// at once, as a reply may run in many.
class Teacher {
 public:
  virtual Lesson Teach(std::string_view key, std::string_view reply) = 0;

 protected:
  ~Teacher() = default;
};

// Answers one line of user text from `knowledge`, for the conversation
// whose replies since its last fallback are `history`: normalizes the text,
// asks the strategies in turn (exact phrase, indexed sentence, paren rules,
// brace rules, escape and initial phrases), falls back to rules.fallback
// (or kDefaultFallbackReply when it gives nothing) and empties the history
// when none answers, teaches the knowledge the pair (LastReply, normalized
// text) where rules.learning allows, and records the reply in the history,
// where it becomes LastReply. A text of spaces only gets an empty reply and
// changes nothing. The pair goes to `teacher`, or, without one, is learned
// by `knowledge`. When `explanation` is not null, it is set to how the
// reply was decided; when `outcome` is not null, to which source answered
// and what came of the pair. May run in many threads at once over one
// knowledge, as its shared methods may. Throws std::bad_alloc when memory
// runs out.
std::string ComposeReply(Knowledge& knowledge, ReplyHistory& history, std::string_view text,
                         const ReplyRules& rules, ReplyExplanation* explanation,
                         ReplyOutcome* outcome = nullptr, Teacher* teacher = nullptr);

}  // namespace chatmind

#endif  // CHATMIND_REPLY_COMPOSE_REPLY_H_
