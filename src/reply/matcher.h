#ifndef CHATMIND_REPLY_MATCHER_H_
#define CHATMIND_REPLY_MATCHER_H_

#include <string>
#include <string_view>

#include "chatmind/reply_explanation.hpp"
#include "mind/knowledge.h"
#include "reply/reply_history.h"

namespace chatmind {

// The six strategies of the reply pipeline, over one knowledge store and
// one conversation's history. Each returns a reply for the normalized
// `text`, or an empty string when it has none; none returns a reply that
// is in the history, and none changes anything but the history's memo of
// the stock phrases given (ReplyHistory::GivenHead). When one answers and
// `explanation` is not null, it records there what it matched.
class Matcher {
 public:
  Matcher(const Knowledge& knowledge, ReplyHistory& history);

  // The reply of the first phrase pair whose key equals `text` byte for
  // byte.
  std::string ExactPhrase(std::string_view text, ReplyExplanation* explanation) const;

  // For each sentence of `text`, the last sentence first, the knowledge's
  // searches of index entries, paren rules and brace rules.
  std::string IndexedSentence(std::string_view text, ReplyExplanation* explanation) const;
  std::string ParenRule(std::string_view text, ReplyExplanation* explanation) const;
  std::string BraceRule(std::string_view text, ReplyExplanation* explanation) const;

  // The first escape or initial phrase, in list order; `text` is not used.
  std::string EscapePhrase(std::string_view text, ReplyExplanation* explanation) const;
  std::string InitialPhrase(std::string_view text, ReplyExplanation* explanation) const;

 private:
  using SentenceSearch = std::string (Knowledge::*)(std::string_view, const AcceptReply&,
                                                    MatchTrace*) const;

  // The first reply that `search` gives for a sentence of `text`; what it
  // matched goes to `trace` while explaining.
  std::string FirstSentenceReply(std::string_view text, SentenceSearch search,
                                 ReplyExplanation* explanation, MatchTrace& trace) const;
  std::string FirstNotGiven(StockList list, const TextList& phrases) const;

  const Knowledge& knowledge_;
  ReplyHistory& history_;
  // Takes a reply that is not empty and not in the conversation's history.
  const AcceptReply fresh_;
};

}  // namespace chatmind

#endif  // CHATMIND_REPLY_MATCHER_H_
