/*
 * Builds the API's JSON for a reply explanation, passing every text field, each word included,
 * from cp1251 to UTF-8 through one shared codec.
 */
#include "explanation_json.h"

#include <string>
#include <string_view>

#include "encoding.h"

namespace chatmind::serve {
namespace {

const tool::Codec kUtf8(tool::Encoding::kUtf8);

std::string Utf8(std::string_view cp1251) { return kUtf8.ToUser(cp1251); }

}  // namespace

nlohmann::json ExplanationJson(const ReplyExplanation& e) {
  nlohmann::json words = nlohmann::json::array();
  for (const std::string& word : e.words) words.push_back(Utf8(word));
  nlohmann::json learned = nullptr;
  // Without a learned pair, the field stays JSON null rather than being left out.
  if (e.learned) learned = {{"key", Utf8(e.learned_key)}, {"reply", Utf8(e.learned_reply)}};
  return {{"strategy", NameOf(e.source)},       {"summary", Utf8(Summarize(e))},
          {"sentence", Utf8(e.sentence)},       {"key", Utf8(e.key)},
          {"index_entry", Utf8(e.index_entry)}, {"words", std::move(words)},
          {"learned", std::move(learned)}};
}

}  // namespace chatmind::serve
