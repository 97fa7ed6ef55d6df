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

// Answers one line of user text from `knowledge`, for the conversation
// whose replies since its last fallback are `history`: normalizes the text,
// asks the strategies in turn (exact phrase, indexed sentence, paren rules,
// brace rules, escape and initial phrases), falls back to rules.fallback
// (or kDefaultFallbackReply when it gives nothing) and empties the history
// when none answers, teaches the knowledge the pair (LastReply, normalized
// text) where rules.learning allows, and records the reply in the history,
// where it becomes LastReply. A text of spaces only gets an empty reply and
// changes nothing. When `explanation` is not null, it is set to how the
// reply was decided; when `outcome` is not null, to which source answered
// and whether a pair was learned. May run in many threads at once over one
// knowledge, as its shared methods may. When it learned a pair and
// `log_ticket` is not null, that is set to the pair log's ticket for it.
// Throws std::bad_alloc when memory runs out.
std::string ComposeReply(Knowledge& knowledge, ReplyHistory& history, std::string_view text,
                         const ReplyRules& rules, ReplyExplanation* explanation,
                         ReplyOutcome* outcome = nullptr, std::uint64_t* log_ticket = nullptr);

}  // namespace chatmind

#endif  // CHATMIND_REPLY_COMPOSE_REPLY_H_
