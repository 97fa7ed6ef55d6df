/*
 * Converts an engine ReplyExplanation into a chatmind_explanation. Every converted text is kept
 * inside ExplanationTexts, so the returned pointers stay valid until the next call of the same
 * method.
 */
#include "c/explanation.h"

#include "c/text.h"

namespace chatmind::c_interface {

// Both enumerations are made from the rows of chatmind/reply_sources.h, so a
// value of one is the same source in the other.
static_assert(static_cast<int>(ReplySource::kFallback) == CHATMIND_SOURCE_FALLBACK);

void ExplanationTexts::Describe(const ReplyExplanation& explanation, chatmind_encoding encoding,
                                chatmind_explanation& out) {
  // Each field is copied into a std::string first because ToHost takes an rvalue and, for
  // Windows-1251, moves it into the member.
  ToHost(std::string(explanation.sentence), encoding, sentence_);
  ToHost(std::string(explanation.key), encoding, key_);
  ToHost(std::string(explanation.index_entry), encoding, index_entry_);
  words_.resize(explanation.words.size());
  for (std::size_t i = 0; i < words_.size(); ++i) {
    ToHost(std::string(explanation.words[i]), encoding, words_[i]);
  }
  // The pointer list is built only after words_ is resized and filled. Resizing could move the
  // strings and leave earlier c_str pointers dangling.
  word_texts_.clear();
  for (const std::string& word : words_) word_texts_.push_back(word.c_str());
  ToHost(std::string(explanation.learned_key), encoding, learned_key_);
  ToHost(std::string(explanation.learned_reply), encoding, learned_reply_);

  // Relies on the static_assert above, which ties the two source enumerations to the same values.
  out.source = static_cast<chatmind_source>(explanation.source);
  out.sentence = sentence_.c_str();
  out.key = key_.c_str();
  out.index_entry = index_entry_.c_str();
  out.words = word_texts_.data();
  out.word_count = word_texts_.size();
  out.learned = explanation.learned ? 1 : 0;
  out.learned_key = learned_key_.c_str();
  out.learned_reply = learned_reply_.c_str();
}

void ExplanationTexts::Summarize(const ReplyExplanation& explanation, chatmind_encoding encoding,
                                 const char*& summary, const char*& learned) {
  ToHost(chatmind::Summarize(explanation), encoding, summary_);
  ToHost(SummarizeLearning(explanation), encoding, learning_summary_);
  summary = summary_.c_str();
  learned = learning_summary_.c_str();
}

}  // namespace chatmind::c_interface

extern "C" const char* chatmind_source_name(int source) {
  // Negative or out-of-range sources give NULL instead of indexing past the table. For example, a
  // source equal to kReplySourceCount is rejected.
  if (source < 0 || static_cast<std::size_t>(source) >= chatmind::kReplySourceCount) return nullptr;
  return chatmind::kReplySources[static_cast<std::size_t>(source)].name.data();
}
