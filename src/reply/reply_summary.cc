/*
 * Turns a ReplyExplanation into readable text. Summarize takes its source's wording, or the
 * wording without words when no words were recorded and that wording exists, and copies it while
 * replacing each brace-delimited placeholder with the matching explanation field between quote
 * marks. SummarizeLearning describes the learned pair, or is empty when none was learned.
 */
#include <string>
#include <string_view>
#include <vector>

#include "chatmind/reply_explanation.hpp"

namespace chatmind {
namespace {

constexpr std::string_view kOpenQuote = "\xAB";   // «
constexpr std::string_view kCloseQuote = "\xBB";  // »

void AppendQuoted(std::string_view text, std::string& out) {
  out += kOpenQuote;
  out += text;
  out += kCloseQuote;
}

// The text that `placeholder` ("{key}" and the like) stands for.
void AppendPlaceholder(std::string_view placeholder, const ReplyExplanation& e, std::string& out) {
  if (placeholder == "{words}") {
    for (std::size_t i = 0; i < e.words.size(); ++i) {
      if (i > 0) out += ", ";
      AppendQuoted(e.words[i], out);
    }
  } else if (placeholder == "{key}") {
    AppendQuoted(e.key, out);
  } else if (placeholder == "{sentence}") {
    AppendQuoted(e.sentence, out);
  } else if (placeholder == "{index_entry}") {
    AppendQuoted(e.index_entry, out);
  } else {
    // A placeholder of no known name is copied as written, braces included.
    out += placeholder;
  }
}

}  // namespace

std::string Summarize(const ReplyExplanation& explanation) {
  const ReplySourceInfo& info = InfoOf(explanation.source);
  std::string_view wording = info.summary;
  if (explanation.words.empty() && !info.summary_without_words.empty()) {
    wording = info.summary_without_words;
  }
  std::string out;
  while (!wording.empty()) {
    // For «by {key}.» with key «hi», the loop appends «by », then the quoted key, then takes «.»,
    // finds no brace, appends it and stops; an unclosed brace drops the rest of the wording after
    // this pass.
    const std::size_t open = wording.find('{');
    out += wording.substr(0, open);
    if (open == std::string_view::npos) break;
    const std::size_t close = wording.find('}', open);
    AppendPlaceholder(wording.substr(open, close - open + 1), explanation, out);
    wording.remove_prefix(close == std::string_view::npos ? wording.size() : close + 1);
  }
  return out;
}

std::string SummarizeLearning(const ReplyExplanation& explanation) {
  if (!explanation.learned) return {};
  std::string out = "learned the pair ";
  AppendQuoted(explanation.learned_key, out);
  out += " -> ";
  AppendQuoted(explanation.learned_reply, out);
  return out;
}

}  // namespace chatmind
