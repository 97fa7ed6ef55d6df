#ifndef CHATMIND_MIND_KNOWLEDGE_H_
#define CHATMIND_MIND_KNOWLEDGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/mind_lists.h"
#include "index/brace_rule_search.h"
#include "index/match_trace.h"
#include "index/paren_rule_search.h"
#include "index/phrase_lookup.h"
#include "index/sentence_search.h"
#include "index/vocabulary.h"
#include "io/mind_file.h"
#include "mind/learned_pairs.h"

namespace chatmind {

// What a mind knows: the lists read from mind files, the phrase pairs
// learned since, and the indexes that serve them. Every change goes
// through here, and the indexes follow it, so that nothing else has to
// remember to update one. Learned pairs come after every loaded pair in
// list order, until a load or a reorder moves them into the lists.
//
// Concurrency. The methods under "Shared" may run in any number of threads
// at once, as long as no method under "Exclusive" runs; the owner keeps to
// that with a reader-writer lock. Shared methods only read, except Learn,
// which LearnedPairs guards with locks of its own.
class Knowledge {
 public:
  // Indexes with up to `threads` threads (0: one for each processor), all
  // joined before the method that started them returns.
  explicit Knowledge(std::size_t threads = 1);

  Knowledge(const Knowledge&) = delete;
  Knowledge& operator=(const Knowledge&) = delete;

  // ---- Exclusive ----

  // Appends `staged`, the lists of one mind file (ReadMindContent), after
  // the learned pairs, and indexes it. When memory runs out (std::bad_alloc)
  // the content stays as it was, though learned pairs may have moved into
  // the lists. When only indexing runs out of memory, the lists keep the
  // records and indexed() turns false.
  void Append(MindLists&& staged);

  // Builds every index anew; indexed() is true afterwards. Throws
  // std::bad_alloc, leaving indexed() false.
  void Reindex();

  // Reorders the lists, learned pairs included, into the order in which a
  // save writes them, renumbering the index entries, as a failed save of
  // the C interface leaves them.
  void ReorderForSave();

  // Forgets everything.
  void Clear();

  // Indexes from now on with up to `threads` threads (0: one for each
  // processor).
  void SetThreads(std::size_t threads);

  // Every pair learned from now on is written down in `log` before Learn
  // returns (none: not written down).
  void SetPairLog(PairLog* log) { learned_.SetLog(log); }

  // ---- Shared ----

  // Whether the indexes follow the lists. Every method below needs them,
  // except LearnedCount and WriteSaved.
  bool indexed() const { return indexed_; }

  // The lists read from mind files; learned pairs are not among them.
  const MindLists& lists() const { return lists_; }

  // Changes whenever the lists may have changed; no two knowledges of one
  // process ever have the same. Lets a conversation remember what it found
  // in the lists for as long as they stay as they were.
  std::uint64_t lists_version() const { return lists_version_; }

  // The first phrase pair, in list order, whose key is `key` and whose
  // reply `accept` takes; or nothing.
  std::optional<PhrasePair> FirstPhrase(std::string_view key, const AcceptReply& accept) const;

  // The reply of the first index entry, paren rule or brace rule that
  // answers one `sentence` of a text, as their searches define it, among
  // those whose reply `accept` takes; an empty string when none does.
  std::string MatchIndexedSentence(std::string_view sentence, const AcceptReply& accept,
                                   MatchTrace* trace) const;
  std::string MatchParenRule(std::string_view sentence, const AcceptReply& accept,
                             MatchTrace* trace) const;
  std::string MatchBraceRule(std::string_view sentence, const AcceptReply& accept,
                             MatchTrace* trace) const;

  // Learns the phrase pair (key, reply) unless it is known already, the
  // pair log writing it down with `note`. Returns the pair log's ticket for
  // it (0 without a log) when it was learned, nothing otherwise. Safe to
  // call from many threads at once; each pair is learned once.
  std::optional<std::uint64_t> Learn(std::string_view key, std::string_view reply,
                                     const PairNote& note = {});

  // Whether the pair (key, reply) is known: in the lists or learned.
  bool Holds(std::string_view key, std::string_view reply) const;

  // The number of pairs learned since the last load or reorder.
  std::size_t LearnedCount() const { return learned_.size(); }

  // LearnedCount, with the pair log's position at the same moment.
  LearnedMark MarkLearned() const { return learned_.Mark(); }

  // LearnedCount as `step(numbers)` reads it, which the pair log does in
  // a step of its own (LearnedPairs::MarkWith).
  template <class Step>
  std::size_t MarkLearnedWith(Step&& step) {
    return learned_.MarkWith(std::forward<Step>(step));
  }

  // A knowledge without the phrase pairs (key, reply): the lists' own
  // (MindLists::Without) and, of the first `learned` learned pairs, the
  // others, learned again in order as learned pairs; indexed with up to
  // `threads` threads, with no pair log. `forgotten` gets how many pairs it
  // left out. Throws std::bad_alloc when memory runs out, changing nothing
  // here.
  std::unique_ptr<Knowledge> Without(std::string_view key, std::string_view reply,
                                     std::size_t learned, std::size_t threads,
                                     std::size_t& forgotten) const;

  // The learned pairs from number `first` on, viewed where they are kept:
  // valid until the next exclusive method.
  std::vector<PhrasePair> LearnedSince(std::size_t first) const;

  // Writes everything, with the first `learned` learned pairs, as a save
  // does (WriteSavedMind). Returns false when a write fails.
  bool WriteSaved(std::size_t learned, ByteSink& sink) const;

 private:
  // Brings the indexes up to the lists; when memory runs out they are
  // dropped and indexed() turns false.
  void FollowLists() noexcept;
  // Appends the learned pairs to the lists, in the order learned. All or
  // nothing when memory runs out (std::bad_alloc).
  void MoveLearnedIntoLists();
  // Takes in what the lists gained since the indexes last followed them.
  void UpdateIndexes();
  void ClearIndexes();

  MindLists lists_;
  LearnedPairs learned_;
  Vocabulary vocabulary_;
  PhraseLookup phrases_;
  SentenceSearch sentences_;
  ParenRuleSearch paren_rules_;
  BraceRuleSearch brace_rules_;
  bool indexed_ = true;
  std::size_t threads_;
  std::uint64_t lists_version_;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_KNOWLEDGE_H_
