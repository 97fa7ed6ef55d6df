/*
 * Turns words into ids and records which ids are question words, ignored words or the negation, so
 * that scanning a text yields its ids and its sentence kind together. Update must run before
 * sentences are classified, since Classify only sees the flags set so far. Clear resets the
 * counters so the next Update takes in every listed word again.
 */
#include "index/vocabulary.h"

#include <algorithm>

#include "text/index_entry.h"
#include "text/words.h"

namespace chatmind {

void SortDistinct(std::vector<std::uint32_t>& ids) {
  ids.resize(SortDistinct(ids.data(), ids.data() + ids.size()));
}

std::size_t SortDistinct(std::uint32_t* begin, std::uint32_t* end) {
  constexpr std::ptrdiff_t kFew = 16;
  // An empty vector's data may be null, past which nothing may point.
  if (begin == end) return 0;
  // Past 16 ids a full sort is used; fewer are insertion-sorted in place.
  if (end - begin > kFew) {
    std::sort(begin, end);
  } else {
    for (std::uint32_t* at = begin + 1; at < end; ++at) {
      const std::uint32_t id = *at;
      std::uint32_t* to = at;
      for (; to > begin && *(to - 1) > id; --to) *to = *(to - 1);
      *to = id;
    }
  }
  // Duplicates are adjacent once sorted, so unique gathers the distinct ids; {3,1,3} sorts to
  // {1,3,3} and 2 is returned.
  return static_cast<std::size_t>(std::unique(begin, end) - begin);
}

bool Vocabulary::Update(const MindLists& lists) {
  // Runs once after Clear, so that IsNegation has an id to compare.
  if (negation_ == kNone) negation_ = words_.Add(kNegationWord);
  bool kinds_changed = false;
  // The counter resumes where the last call stopped, so only words listed since then are read.
  for (; question_words_seen_ < lists.QuestionWords().size(); ++question_words_seen_) {
    const std::string_view word = lists.QuestionWords()[question_words_seen_];
    const auto position = PositionWordValue(word);
    const std::uint32_t known = Find(word);
    // Checked before Add, which would make the word known and flagged.
    kinds_changed = kinds_changed || (known != kNone && !IsQuestionWord(known)) ||
                    (position && !IsQuestionPosition(*position));
    if (position) question_positions_.insert(*position);
    SetFlag(question_, Add(word));
  }
  for (; ignored_words_seen_ < lists.IgnoredWords().size(); ++ignored_words_seen_) {
    SetFlag(ignored_, Add(lists.IgnoredWords()[ignored_words_seen_]));
  }
  return kinds_changed;
}

SentenceKindFinder Vocabulary::AddWords(std::string_view text, std::vector<std::uint32_t>& ids) {
  return Scan(text, ids,
              [this](std::string_view word, std::uint64_t packed) { return Add(word, packed); });
}

SentenceKindFinder Vocabulary::FindWords(std::string_view text,
                                         std::pmr::vector<std::uint32_t>& ids) const {
  return Scan(text, ids,
              [this](std::string_view word, std::uint64_t packed) { return Find(word, packed); });
}

template <class Ids, class Lookup>
SentenceKindFinder Vocabulary::Scan(std::string_view text, Ids& ids, Lookup&& lookup) const {
  SentenceKindFinder kind(text);
  WordScanner scanner(text);
  std::string_view word;
  while (scanner.Next(word)) {
    const std::uint32_t id = lookup(word, scanner.Packed());
    Classify(id, kind);
    ids.push_back(id);
  }
  return kind;
}

void Vocabulary::Clear() {
  words_.Clear();
  question_.clear();
  ignored_.clear();
  question_positions_.clear();
  question_words_seen_ = 0;
  ignored_words_seen_ = 0;
  negation_ = kNone;
}

void Vocabulary::SetFlag(std::vector<bool>& flags, std::uint32_t id) {
  // Grows on demand; Flag reads ids past the end, kNone among them, as false.
  if (id >= flags.size()) flags.resize(id + 1);
  flags[id] = true;
}

}  // namespace chatmind
