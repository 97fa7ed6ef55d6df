#ifndef CHATMIND_TOOLS_SERVE_STRATEGY_NAMES_H_
#define CHATMIND_TOOLS_SERVE_STRATEGY_NAMES_H_

#include <array>
#include <string_view>

#include "chatmind/reply_explanation.hpp"

namespace chatmind::serve {

using Source = ReplyExplanation::Source;

// Every strategy, in the order of the engine's enumeration.
inline constexpr std::array<Source, 8> kStrategies = {
    Source::kNone,      Source::kExactPhrase,  Source::kIndexedSentence, Source::kParenRule,
    Source::kBraceRule, Source::kEscapePhrase, Source::kInitialPhrase,   Source::kFallback};

// The name by which the API and the metrics call a strategy.
constexpr std::string_view StrategyName(Source source) {
  switch (source) {
    case Source::kNone:
      return "none";
    case Source::kExactPhrase:
      return "exact_phrase";
    case Source::kIndexedSentence:
      return "indexed_sentence";
    case Source::kParenRule:
      return "paren_rule";
    case Source::kBraceRule:
      return "brace_rule";
    case Source::kEscapePhrase:
      return "escape_phrase";
    case Source::kInitialPhrase:
      return "initial_phrase";
    case Source::kFallback:
      return "fallback";
  }
  return "none";
}

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_STRATEGY_NAMES_H_
