#ifndef CHATMIND_INDEX_SENTENCE_SEARCH_H_
#define CHATMIND_INDEX_SENTENCE_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/mind_lists.h"
#include "index/match_trace.h"
#include "index/position_index.h"
#include "index/posting_lists.h"
#include "index/posting_search.h"
#include "index/scratch_pool.h"
#include "index/vocabulary.h"

namespace chatmind {

// Finds the SentenceIndex entries that answer a sentence through posting
// lists: for each SentenceKind and word, the entries of that kind holding
// the word, so that a sentence looks only at entries that share a word with
// it. An entry's position word is kept apart, by its number, so that a mind
// of a million pairs does not hold a million one-entry lists.
class SentenceSearch {
 public:
  // Indexes the entries of SentenceIndex from number size() on, classifying
  // them with `vocabulary`, on up to `threads` threads. Throws
  // std::bad_alloc when memory runs out; the search must then be cleared.
  void Update(const MindLists& lists, Vocabulary& vocabulary, std::size_t threads);

  // An index entry answers `sentence` when both are of the same
  // SentenceKind and at least two of the sentence's significant words
  // (those not in IgnoredWords, each occurrence counted) are among the
  // entry's words, its position word included; its reply is that of the
  // phrase pair at the entry's position. Returns the reply of the first such
  // entry, in list order, whose reply `accept` takes, or an empty string.
  // Entries whose position lies outside PhraseReplies answer nothing.
  std::string MatchSentence(const MindLists& lists, const Vocabulary& vocabulary,
                            std::string_view sentence, const AcceptReply& accept,
                            MatchTrace* trace) const;

  // The number of entries indexed.
  std::size_t size() const { return kinds_.size(); }

  void Clear();

 private:
  // The kind of each entry.
  std::vector<SentenceKind> kinds_;
  PostingLists postings_;
  PositionIndex positions_;
  // For the searches of replies, which run at once on many threads.
  mutable ScratchPool<PostingScratch> scratch_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_SENTENCE_SEARCH_H_
