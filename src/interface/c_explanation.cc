/*
 * Converts a ReplyExplanation into the C struct chatmind_explanation. Each text is converted to
 * the host encoding and kept in a member of ExplanationTexts, and the output holds C-string
 * pointers into those members. Those pointers may be invalidated by the next Describe on the same
 * object.
 */
#include "interface/c_explanation.h"

#include "interface/c_text.h"

namespace chatmind::c_interface {
namespace {

// Maps each engine source to its C constant. The return after the switch covers a value outside
// the enumerators, which a cast can produce.
chatmind_source SourceOf(ReplyExplanation::Source source) {
  using Source = ReplyExplanation::Source;
  switch (source) {
    case Source::kNone:
      return CHATMIND_SOURCE_NONE;
    case Source::kExactPhrase:
      return CHATMIND_SOURCE_EXACT_PHRASE;
    case Source::kIndexedSentence:
      return CHATMIND_SOURCE_INDEXED_SENTENCE;
    case Source::kParenRule:
      return CHATMIND_SOURCE_PAREN_RULE;
    case Source::kBraceRule:
      return CHATMIND_SOURCE_BRACE_RULE;
    case Source::kEscapePhrase:
      return CHATMIND_SOURCE_ESCAPE_PHRASE;
    case Source::kInitialPhrase:
      return CHATMIND_SOURCE_INITIAL_PHRASE;
    case Source::kFallback:
      return CHATMIND_SOURCE_FALLBACK;
  }
  return CHATMIND_SOURCE_NONE;
}

}  // namespace

void ExplanationTexts::Describe(const ReplyExplanation& explanation, chatmind_encoding encoding,
                                chatmind_explanation& out) {
  ToHost(std::string(explanation.sentence), encoding, sentence_);
  ToHost(std::string(explanation.key), encoding, key_);
  ToHost(std::string(explanation.index_entry), encoding, index_entry_);
  words_.resize(explanation.words.size());
  for (std::size_t i = 0; i < words_.size(); ++i) {
    ToHost(std::string(explanation.words[i]), encoding, words_[i]);
  }
  // The pointer list is rebuilt only after every word string is in place, since resizing words_
  // can move the strings and the pointers c_str gave.
  word_texts_.clear();
  for (const std::string& word : words_) word_texts_.push_back(word.c_str());
  ToHost(std::string(explanation.learned_key), encoding, learned_key_);
  ToHost(std::string(explanation.learned_reply), encoding, learned_reply_);

  out.source = SourceOf(explanation.source);
  out.sentence = sentence_.c_str();
  out.key = key_.c_str();
  out.index_entry = index_entry_.c_str();
  out.words = word_texts_.data();
  out.word_count = word_texts_.size();
  out.learned = explanation.learned ? 1 : 0;
  out.learned_key = learned_key_.c_str();
  out.learned_reply = learned_reply_.c_str();
}

}  // namespace chatmind::c_interface
