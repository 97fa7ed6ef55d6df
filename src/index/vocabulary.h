#ifndef CHATMIND_INDEX_VOCABULARY_H_
#define CHATMIND_INDEX_VOCABULARY_H_

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "format/mind_lists.h"
#include "index/word_table.h"
#include "text/sentence_kind.h"

namespace chatmind {

// Sorts `ids` and drops repeated ones: a word counts once per entry or rule.
void SortDistinct(std::vector<std::uint32_t>& ids);

// Sorts the ids [begin, end) and moves the distinct ones to the front;
// returns how many they are. Quick for the few words of a sentence.
std::size_t SortDistinct(std::uint32_t* begin, std::uint32_t* end);

// The words the indexes know, by id, and what the mind's question and
// ignored word lists make of them. Every question and ignored word is
// known, so a word that is not is neither.
class Vocabulary {
 public:
  static constexpr std::uint32_t kNone = WordTable::kNone;

  // Takes in the question and ignored words that `lists` gained since the
  // last call. Returns true when a new question word may change the kind of
  // a sentence classified before: the word was known already, or it is a
  // number that a position word can spell.
  bool Update(const MindLists& lists);

  std::uint32_t Add(std::string_view word) { return words_.Add(word); }
  std::uint32_t Find(std::string_view word) const { return words_.Find(word); }
  // As above, for a word whose PackWord is at hand (WordScanner::Packed).
  std::uint32_t Add(std::string_view word, std::uint64_t packed) {
    return words_.Add(word, packed);
  }
  std::uint32_t Find(std::string_view word, std::uint64_t packed) const {
    return words_.Find(word, packed);
  }
  // The number of words known; their ids are those below it.
  std::uint32_t size() const { return static_cast<std::uint32_t>(words_.size()); }
  // The word whose id is `id`, which must have been given by Add.
  std::string_view Word(std::uint32_t id) const { return words_.Word(id); }

  bool IsQuestionWord(std::uint32_t id) const { return Flag(question_, id); }
  bool IsIgnored(std::uint32_t id) const { return Flag(ignored_, id); }
  bool IsNegation(std::uint32_t id) const { return id != kNone && id == negation_; }
  // True when the decimal text of `position` is a question word.
  bool IsQuestionPosition(std::size_t position) const {
    // Asked for every index entry at load: an empty set is not hashed into.
    return !question_positions_.empty() && question_positions_.contains(position);
  }

  // Appends the ids of the words of `text`, adding new words, and returns
  // what they make of its kind so far.
  SentenceKindFinder AddWords(std::string_view text, std::vector<std::uint32_t>& ids);

  // As AddWords, but adds no word: an unknown word's id is kNone. For
  // replies, whose ids live in memory of the caller's choosing.
  SentenceKindFinder FindWords(std::string_view text, std::pmr::vector<std::uint32_t>& ids) const;

  // Tells `kind` what the word `id` is.
  void Classify(std::uint32_t id, SentenceKindFinder& kind) const {
    if (IsQuestionWord(id)) kind.SawQuestionWord();
    if (IsNegation(id)) kind.SawNegation();
  }

  // Forgets every word; allocates nothing, so that it may follow running
  // out of memory.
  void Clear();

 private:
  template <class Ids, class Lookup>
  SentenceKindFinder Scan(std::string_view text, Ids& ids, Lookup&& lookup) const;

  static bool Flag(const std::vector<bool>& flags, std::uint32_t id) {
    return id < flags.size() && flags[id];
  }
  static void SetFlag(std::vector<bool>& flags, std::uint32_t id);

  WordTable words_;
  std::vector<bool> question_;
  std::vector<bool> ignored_;
  std::uint32_t negation_ = kNone;
  std::unordered_set<std::size_t> question_positions_;
  std::size_t question_words_seen_ = 0;
  std::size_t ignored_words_seen_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_VOCABULARY_H_
