#include "reply/compose_reply.h"

#include <utility>

#include "reply/matcher.h"
#include "text/sentences.h"

namespace chatmind {
namespace {

using Source = ReplyExplanation::Source;
using Strategy = std::string (Matcher::*)(std::string_view, ReplyExplanation*) const;

// The strategies in the order they are asked.
constexpr std::pair<Strategy, Source> kStrategies[] = {
    {&Matcher::ExactPhrase, Source::kExactPhrase},
    {&Matcher::IndexedSentence, Source::kIndexedSentence},
    {&Matcher::ParenRule, Source::kParenRule},
    {&Matcher::BraceRule, Source::kBraceRule},
    {&Matcher::EscapePhrase, Source::kEscapePhrase},
    {&Matcher::InitialPhrase, Source::kInitialPhrase},
};

}  // namespace

std::string ComposeReply(Knowledge& knowledge, ReplyHistory& history, std::string_view text,
                         const ReplyRules& rules, ReplyExplanation* explanation,
                         std::uint64_t* log_ticket) {
  if (explanation) *explanation = ReplyExplanation();
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos && !text.empty()) return {};
  std::string normalized(text.substr(start == std::string_view::npos ? 0 : start));
  if (normalized.empty() || !IsSentenceTerminator(normalized.back())) normalized.push_back('?');

  const Matcher matcher(knowledge, history);
  std::string reply;
  Source source = Source::kFallback;
  for (const auto& [strategy, strategy_source] : kStrategies) {
    reply = (matcher.*strategy)(normalized, explanation);
    if (reply.empty()) continue;
    source = strategy_source;
    break;
  }
  const bool fell_back = reply.empty();
  if (fell_back) {
    reply = rules.fallback ? rules.fallback() : std::string();
    if (reply.empty()) reply = kDefaultFallbackReply;
  }

  // Learning answers the previous reply, the history's last: it comes
  // before a fallback empties the history.
  const std::string_view last_reply = history.LastReply();
  bool learned = false;
  if (!last_reply.empty() && rules.learning.Allows(last_reply, normalized)) {
    const std::optional<std::uint64_t> ticket = knowledge.Learn(last_reply, normalized);
    learned = ticket.has_value();
    if (learned && log_ticket) *log_ticket = *ticket;
  }
  if (explanation) {
    explanation->source = source;
    explanation->learned = learned;
    if (learned) {
      explanation->learned_key = last_reply;
      explanation->learned_reply = normalized;
    }
  }
  if (fell_back) history.Clear();
  history.Add(reply);
  return reply;
}

}  // namespace chatmind
