/*
 * Answers a line of text by trying each Matcher strategy in a fixed table order until one returns
 * a non-empty reply, falling back otherwise. It then teaches the pair of the previous reply and
 * this text, and records the new reply in the history. The table's order also fixes each
 * strategy's ReplySource, and the static_assert ties the table's length to the enum's span from
 * kExactPhrase up to kFallback.
 */
#include "reply/compose_reply.h"

#include <iterator>

#include "reply/matcher.h"
#include "text/sentences.h"

namespace chatmind {
namespace {

using Strategy = std::string (Matcher::*)(std::string_view, ReplyExplanation*) const;

// The strategies in the order they are asked, which is the order of their
// sources, from kExactPhrase on.
constexpr Strategy kStrategies[] = {
    &Matcher::ExactPhrase, &Matcher::IndexedSentence, &Matcher::ParenRule,
    &Matcher::BraceRule,   &Matcher::EscapePhrase,    &Matcher::InitialPhrase,
};
// The strategies must fill the sources exactly: if kExactPhrase were 1, kFallback would have to be
// 7.
static_assert(static_cast<std::size_t>(ReplySource::kExactPhrase) + std::size(kStrategies) ==
                  static_cast<std::size_t>(ReplySource::kFallback),
              "a strategy for every source between kNone and kFallback");

// Index 0 maps to kExactPhrase, index 1 to the source after it, and so on.
ReplySource SourceOfStrategy(std::size_t strategy) {
  return static_cast<ReplySource>(static_cast<std::size_t>(ReplySource::kExactPhrase) + strategy);
}

}  // namespace

std::string ComposeReply(Knowledge& knowledge, ReplyHistory& history, std::string_view text,
                         const ReplyRules& rules, ReplyExplanation* explanation,
                         ReplyOutcome* outcome, Teacher* teacher) {
  if (explanation) *explanation = ReplyExplanation();
  if (outcome) *outcome = ReplyOutcome();
  const std::size_t start = text.find_first_not_of(' ');
  // A text of spaces only returns before the history is touched, whereas an empty text goes on and
  // becomes "?".
  if (start == std::string_view::npos && !text.empty()) return {};
  std::string normalized(text.substr(start == std::string_view::npos ? 0 : start));
  // Without a sentence terminator at its end, the text gets '?', so "hello" is matched as
  // "hello?".
  if (normalized.empty() || !IsSentenceTerminator(normalized.back())) normalized.push_back('?');

  const Matcher matcher(knowledge, history);
  std::string reply;
  ReplySource source = ReplySource::kFallback;
  for (std::size_t strategy = 0; strategy < std::size(kStrategies); ++strategy) {
    reply = (matcher.*kStrategies[strategy])(normalized, explanation);
    // The first non-empty reply wins, and later strategies are not asked.
    if (reply.empty()) continue;
    source = SourceOfStrategy(strategy);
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
  Lesson lesson;
  // Learning needs a previous reply. Without a teacher, the pair counts as learned when Learn
  // returns a value, and it is never held.
  if (!last_reply.empty() && rules.learning.Allows(last_reply, normalized)) {
    lesson = teacher ? teacher->Teach(last_reply, normalized)
                     : Lesson{knowledge.Learn(last_reply, normalized).has_value(), false};
  }
  const bool learned = lesson.learned;
  if (outcome) *outcome = ReplyOutcome{source, learned, lesson.held, lesson.shared};
  if (explanation) {
    explanation->source = source;
    explanation->learned = learned;
    if (learned) {
      explanation->learned_key = last_reply;
      explanation->learned_reply = normalized;
    }
  }
  // After a fallback, only the fallback reply is left in the history.
  if (fell_back) history.Clear();
  history.Add(reply);
  return reply;
}

}  // namespace chatmind
