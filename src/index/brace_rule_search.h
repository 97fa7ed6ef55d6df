#ifndef CHATMIND_INDEX_BRACE_RULE_SEARCH_H_
#define CHATMIND_INDEX_BRACE_RULE_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "format/mind_lists.h"
#include "index/match_trace.h"
#include "index/posting_lists.h"
#include "index/vocabulary.h"

namespace chatmind {

// Finds the brace rules that answer a sentence through posting lists: for
// each kind and word, the rules of that kind whose key holds the word.
class BraceRuleSearch {
 public:
  // Indexes the rules of BraceKeys from number size() on.
  void Update(const MindLists& lists, Vocabulary& vocabulary);

  // A brace rule answers `sentence` when both are of the same SentenceKind
  // and one of the sentence's ignored words (its words in IgnoredWords) is
  // a word of the key. The sentence's ignored words are tried in sentence
  // order, and for each the rules in list order: returns the reply of the
  // first whose reply `accept` takes, or an empty string.
  std::string MatchSentence(const MindLists& lists, const Vocabulary& vocabulary,
                            std::string_view sentence, const AcceptReply& accept,
                            MatchTrace* trace) const;

  // The number of rules indexed.
  std::size_t size() const { return size_; }

  void Clear();

 private:
  PostingLists rules_;
  std::size_t size_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_BRACE_RULE_SEARCH_H_
