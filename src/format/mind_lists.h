#ifndef CHATMIND_FORMAT_MIND_LISTS_H_
#define CHATMIND_FORMAT_MIND_LISTS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text/text_list.h"

namespace chatmind {

// An index entry: one sentence of a phrase key and the position of its
// pair. Its text is MakeIndexEntry(sentence(keys), position()). The sentence
// is kept as where it lies in the key, in twelve bytes where a view, a size
// and a position took sixteen: a mind of a million pairs holds one and a
// half million entries.
class IndexEntry {
 public:
  // The sentence at [offset, offset + size) of the key of the pair at
  // `position`. Throws std::bad_alloc when the key is 4 GiB or longer,
  // beyond the 32-bit sizes the indexes count in.
  IndexEntry(std::size_t offset, std::size_t size, std::size_t position);

  // The sentence, in `keys`, the phrase keys of the lists that hold the
  // entry; empty when its position lies outside them.
  std::string_view sentence(const TextList& keys) const {
    if (position_ >= keys.size()) return {};
    const std::string_view key = keys[position_];
    return key.substr(std::min<std::size_t>(offset_, key.size()), size_);
  }
  std::size_t position() const { return position_; }

  // Moves the entry to the pair at `position`, whose key is its key. A
  // position beyond 32 bits, which no list reaches, lies outside the lists
  // all the same.
  void MoveTo(std::size_t position) { position_ = Narrow(position); }

  friend bool operator==(const IndexEntry& a, const IndexEntry& b) = default;

 private:
  static std::uint32_t Narrow(std::size_t position) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(position, UINT32_MAX));
  }

  std::uint32_t offset_;
  std::uint32_t size_;
  std::uint32_t position_;
};

// A phrase pair, viewed where it is kept.
struct PhrasePair {
  std::string_view key;
  std::string_view reply;
};

// The fourteen lists that a mind file fills, in the order in which a save
// reorders them.
enum class ListName : std::uint8_t {
  kPhraseKeys,
  kParenKeys,
  kBarKeys,
  kBraceKeys,
  kBracketKeys,
  kPhraseReplies,
  kParenReplies,
  kBarReplies,
  kBraceReplies,
  kBracketReplies,
  kQuestionWords,
  kIgnoredWords,
  kEscapePhrases,
  kInitialPhrases,
};
inline constexpr std::size_t kFileBackedLists = 14;

// The knowledge read from mind files, as lists: the fourteen file-backed
// lists and SentenceIndex, one entry per sentence of every loaded phrase
// key. The five key/reply families (phrase, paren, brace, bar, bracket) are
// parallel lists: the reply at position i belongs to the key at position i,
// and both lists of a family always have the same length.
class MindLists {
 public:
  TextList& operator[](ListName name) { return lists_[static_cast<std::size_t>(name)]; }
  const TextList& operator[](ListName name) const { return lists_[static_cast<std::size_t>(name)]; }

  const TextList& PhraseKeys() const { return (*this)[ListName::kPhraseKeys]; }
  const TextList& PhraseReplies() const { return (*this)[ListName::kPhraseReplies]; }
  const TextList& ParenKeys() const { return (*this)[ListName::kParenKeys]; }
  const TextList& ParenReplies() const { return (*this)[ListName::kParenReplies]; }
  const TextList& BraceKeys() const { return (*this)[ListName::kBraceKeys]; }
  const TextList& BraceReplies() const { return (*this)[ListName::kBraceReplies]; }
  const TextList& QuestionWords() const { return (*this)[ListName::kQuestionWords]; }
  const TextList& IgnoredWords() const { return (*this)[ListName::kIgnoredWords]; }
  const TextList& EscapePhrases() const { return (*this)[ListName::kEscapePhrases]; }
  const TextList& InitialPhrases() const { return (*this)[ListName::kInitialPhrases]; }

  // Each entry carries the position of its own pair in the phrase lists.
  const std::vector<IndexEntry>& SentenceIndex() const { return sentence_index_; }
  std::vector<IndexEntry>& SentenceIndex() { return sentence_index_; }

  // Appends the pair (key, reply) to the phrase lists, copying both. Either
  // both lists grow or, when memory runs out (std::bad_alloc), neither does.
  void AppendPhrasePair(std::string_view key, std::string_view reply);

  // Appends copies of `pairs`, in order: all of them or, when memory runs
  // out (std::bad_alloc), none.
  void AppendPhrasePairs(std::span<const PhrasePair> pairs);

  // Appends the lists of `staged`, whose index entries count positions from
  // its own first pair, sharing its blocks; the entries are renumbered to
  // where their pairs land. All or nothing: when memory runs out
  // (std::bad_alloc) this is unchanged.
  void Append(MindLists&& staged);

  // Empties every list and SentenceIndex, whose entries point into the
  // phrase lists.
  void Clear();

  // A copy, sharing the blocks, without the phrase pairs whose key is `key`
  // and whose reply is `reply`, nor their index entries; the other entries
  // keep their pairs, at their new positions. `removed` gets how many
  // pairs were left out.
  MindLists Without(std::string_view key, std::string_view reply, std::size_t& removed) const;

  friend bool operator==(const MindLists&, const MindLists&) = default;

 private:
  std::array<TextList, kFileBackedLists> lists_;
  std::vector<IndexEntry> sentence_index_;
};

}  // namespace chatmind

#endif  // CHATMIND_FORMAT_MIND_LISTS_H_
