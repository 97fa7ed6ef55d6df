/*
 * Keeps the mind's lists together with indexes over them: a vocabulary, a phrase lookup, a
 * sentence search and paren and brace rule searches. It also holds the pairs learned since the
 * lists last changed. Every change to the lists ends in FollowLists, which takes a new lists
 * version and either updates the indexes or rebuilds them. On running out of memory, FollowLists
 * leaves the knowledge unindexed instead of failing. Phrase lookups ask the lists first and the
 * learned pairs second.
 */
#include "mind/knowledge.h"

#include <atomic>
#include <new>

#include "base/parallel_chunks.h"
#include "base/release.h"
#include "format/mind_writer.h"

namespace chatmind {
namespace {

// Below this many new phrase pairs, the phrase lookup and the rule searches are built one after
// the other on a single thread.
constexpr std::size_t kPairsWorthAThread = 1 << 12;

// Versions come from one process-wide counter, so no two changes share a version; relaxed order is
// enough because only distinct values matter.
std::uint64_t NextListsVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Knowledge::Knowledge(std::size_t threads)
    : threads_(ThreadCount(threads)), lists_version_(NextListsVersion()) {}

void Knowledge::SetThreads(std::size_t threads) { threads_ = ThreadCount(threads); }

// The learned pairs join the lists before the staged lists do. On an exception FollowLists still
// runs, since the lists may already have changed, and the exception is passed on.
void Knowledge::Append(MindLists&& staged) {
  try {
    MoveLearnedIntoLists();
    lists_.Append(std::move(staged));
  } catch (...) {
    FollowLists();
    throw;
  }
  FollowLists();
}

// indexed_ stays false if the rebuild throws partway.
void Knowledge::Reindex() {
  indexed_ = false;
  ClearIndexes();
  UpdateIndexes();
  indexed_ = true;
}

void Knowledge::ReorderForSave() {
  try {
    MoveLearnedIntoLists();
    chatmind::ReorderForSave(lists_);
  } catch (...) {
    FollowLists();
    throw;
  }
  // Every position moved: the indexes are built anew.
  indexed_ = false;
  FollowLists();
}

void Knowledge::Clear() {
  // The empty indexes match the empty lists, so they count as complete.
  lists_version_ = NextListsVersion();
  lists_.Clear();
  learned_.Clear();
  ClearIndexes();
  indexed_ = true;
}

std::optional<PhrasePair> Knowledge::FirstPhrase(std::string_view key,
                                                 const AcceptReply& accept) const {
  const TextList& keys = lists_.PhraseKeys();
  const TextList& replies = lists_.PhraseReplies();
  // A listed pair wins over a learned one with the same key; learned pairs are asked only when no
  // listed reply is accepted.
  if (const auto position = phrases_.FirstAccepted(keys, replies, key, accept)) {
    return PhrasePair{keys[*position], replies[*position]};
  }
  return learned_.FirstAccepted(key, accept);
}

std::string Knowledge::MatchIndexedSentence(std::string_view sentence, const AcceptReply& accept,
                                            MatchTrace* trace) const {
  return sentences_.MatchSentence(lists_, vocabulary_, sentence, accept, trace);
}

std::string Knowledge::MatchParenRule(std::string_view sentence, const AcceptReply& accept,
                                      MatchTrace* trace) const {
  return paren_rules_.MatchSentence(lists_, vocabulary_, sentence, accept, trace);
}

std::string Knowledge::MatchBraceRule(std::string_view sentence, const AcceptReply& accept,
                                      MatchTrace* trace) const {
  return brace_rules_.MatchSentence(lists_, vocabulary_, sentence, accept, trace);
}

std::optional<std::uint64_t> Knowledge::Learn(std::string_view key, std::string_view reply,
                                              const PairNote& note) {
  // The callback tells learned_ whether the lists already hold this exact pair.
  return learned_.Add(key, reply, note, [&] {
    return phrases_.Contains(lists_.PhraseKeys(), lists_.PhraseReplies(), key, reply);
  });
}

bool Knowledge::Holds(std::string_view key, std::string_view reply) const {
  return phrases_.Contains(lists_.PhraseKeys(), lists_.PhraseReplies(), key, reply) ||
         learned_.Contains(key, reply);
}

std::unique_ptr<Knowledge> Knowledge::Without(std::string_view key, std::string_view reply,
                                              std::size_t learned, std::size_t threads,
                                              std::size_t& forgotten) const {
  // Builds new knowledge from the lists without the pair, then relearns the first `learned`
  // learned pairs, skipping each match and counting it in forgotten.
  auto fresh = std::make_unique<Knowledge>(threads);
  fresh->Append(lists_.Without(key, reply, forgotten));
  // FollowLists leaves the result unindexed only on bad_alloc, so that case is rethrown as one.
  if (!fresh->indexed()) throw std::bad_alloc();
  for (const PhrasePair& pair : learned_.Views(0, learned)) {
    if (pair.key == key && pair.reply == reply) {
      ++forgotten;
    } else {
      fresh->Learn(pair.key, pair.reply);
    }
  }
  return fresh;
}

std::vector<PhrasePair> Knowledge::LearnedSince(std::size_t first) const {
  return learned_.Views(first, learned_.size());
}

bool Knowledge::WriteSaved(std::size_t learned, ByteSink& sink) const {
  return WriteSavedMind(lists_, learned_.Views(0, learned), sink);
}

void Knowledge::MoveLearnedIntoLists() {
  // The learned pairs become phrase pairs of the lists and are dropped from learned_, so each pair
  // is held once.
  lists_.AppendPhrasePairs(learned_.Views(0, learned_.size()));
  learned_.Clear();
}

void Knowledge::FollowLists() noexcept {
  lists_version_ = NextListsVersion();
  try {
    // A list shorter than its index means positions were removed, which an incremental update
    // cannot follow. Because of short-circuiting, vocabulary_.Update runs here only when neither
    // of these already forces a rebuild, and its true result forces one too.
    const bool shrunk = lists_.PhraseKeys().size() < phrases_.size() ||
                        lists_.SentenceIndex().size() < sentences_.size() ||
                        lists_.ParenKeys().size() < paren_rules_.size() ||
                        lists_.BraceKeys().size() < brace_rules_.size();
    if (!indexed_ || shrunk || vocabulary_.Update(lists_)) {
      Reindex();
    } else {
      UpdateIndexes();
    }
  } catch (const std::bad_alloc&) {
    // Empty indexes with indexed_ false are what Without reads as a failure, and the next
    // FollowLists rebuilds them in full.
    ClearIndexes();
    indexed_ = false;
  }
  ReturnFreePages();
}

void Knowledge::UpdateIndexes() {
  vocabulary_.Update(lists_);
  // The sentence search goes first, on threads of its own: the words it
  // holds while it files them are a load's peak of memory, and the phrase
  // lookup's tables wait until they have gone. The phrase lookup needs no
  // words, so it is built beside the rules, when there are pairs enough to
  // be worth a thread.
  sentences_.Update(lists_, vocabulary_, threads_);
  // This counts the phrase pairs the lookup has not yet indexed: with 10000 keys and 4000 indexed
  // it is 6000, which reaches kPairsWorthAThread and allows threads_ threads.
  const std::size_t new_pairs = lists_.PhraseKeys().size() - phrases_.size();
  // Part 0 builds the phrase lookup, and part 1 builds both rule searches, which read the
  // vocabulary already updated above.
  RunChunks(2, new_pairs >= kPairsWorthAThread ? threads_ : 1, [this](std::size_t part) {
    if (part == 0) {
      phrases_.Update(lists_.PhraseKeys(), lists_.PhraseReplies(), threads_);
      return;
    }
    paren_rules_.Update(lists_, vocabulary_);
    brace_rules_.Update(lists_, vocabulary_);
  });
}

void Knowledge::ClearIndexes() {
  vocabulary_.Clear();
  phrases_.Clear();
  sentences_.Clear();
  paren_rules_.Clear();
  brace_rules_.Clear();
}

}  // namespace chatmind
