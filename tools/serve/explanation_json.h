#ifndef CHATMIND_TOOLS_SERVE_EXPLANATION_JSON_H_
#define CHATMIND_TOOLS_SERVE_EXPLANATION_JSON_H_

#include <nlohmann/json.hpp>

#include "chatmind/reply_explanation.hpp"

namespace chatmind::serve {

// Why a reply was given, in UTF-8 for the API: the strategy's name, a
// sentence that says it in words, what matched, and the pair learned (or
// null).
nlohmann::json ExplanationJson(const ReplyExplanation& explanation);

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_EXPLANATION_JSON_H_
