#ifndef CHATMIND_REPLY_EXPLANATION_HPP_
#define CHATMIND_REPLY_EXPLANATION_HPP_

#include <string>
#include <vector>

#include "chatmind/reply_source.hpp"

namespace chatmind {

// What every reply tells of itself, explained or not; it costs nothing
// worth counting.
struct ReplyOutcome {
  ReplySource source = ReplySource::kNone;
  // Whether the reply taught the mind the pair (the previous reply, this
  // text), held it for review, or handed it out (Learning::kShared).
  bool learned = false;
  bool held = false;
  bool shared = false;
};

// Why an engine gave a reply: the decision it made, recorded as it was made
// when explaining was asked for. All text is Windows-1251 bytes.
struct ReplyExplanation {
  // The name the enumeration had inside this struct.
  using Source = ReplySource;

  ReplySource source = ReplySource::kNone;
  // The sentence of the text that matched (indexed sentence, paren and brace
  // rules).
  std::string sentence;
  // The key of the phrase pair (exact phrase, indexed sentence) or of the
  // rule (paren and brace rules) that answered.
  std::string key;
  // Indexed sentence: the index entry that matched.
  std::string index_entry;
  // Indexed sentence: the significant words the sentence shares with the
  // entry. Paren rule: the words of its key. Brace rule: the ignored word.
  std::vector<std::string> words;
  // Whether the pair (the previous reply, this text) was learned, and the
  // pair itself.
  bool learned = false;
  std::string learned_key;
  std::string learned_reply;
};

// The sentence that says why the reply was given, as `chatmind chat
// --explain` and the HTTP API word it: its source's summary with the
// explanation's texts filled in between « and », all Windows-1251.
std::string Summarize(const ReplyExplanation& explanation);

// The sentence that names the pair the reply taught the mind, "learned the
// pair «key» -> «reply»" (Windows-1251); empty when it taught none.
std::string SummarizeLearning(const ReplyExplanation& explanation);

}  // namespace chatmind

#endif  // CHATMIND_REPLY_EXPLANATION_HPP_
