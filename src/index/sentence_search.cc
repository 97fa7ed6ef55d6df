#include "index/sentence_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "base/parallel_chunks.h"
#include "base/release.h"
#include "index/posting_search.h"
#include "index/stack_arena.h"
#include "index/word_table.h"
#include "text/index_entry.h"
#include "text/words.h"

namespace chatmind {
namespace {

// A distinct significant word of a sentence and how often it stands there.
struct SharedWord {
  // Kept for a trace only: the scanner's word lasts until its next.
  std::string text;
  std::uint32_t id;
  std::optional<std::size_t> position;
  // The index entries at `position`.
  EntryNumbers at_position;
  int count;
};

// A word of a sentence is told apart by its id and its number: an unknown
// word has no id, and a word that spells no number has no number.
constexpr std::size_t kNoPosition = SIZE_MAX;
using WordKey = std::pair<std::uint32_t, std::size_t>;
struct WordKeyHash {
  std::size_t operator()(const WordKey& key) const {
    return std::hash<std::size_t>{}(key.second) * 31 + key.first;
  }
};

// More words than most sentences hold, and room for what a search keeps
// of them.
constexpr std::size_t kUsualWords = 32;
constexpr std::size_t kUsualBookkeeping = 4096;

// Entries that one thread indexes at least, so that threads are worth
// their start.
constexpr std::size_t kEntriesPerPart = 1 << 12;

// The words that tell a sentence's kind, by their text: the parts that
// number words themselves cannot ask the vocabulary, which the first part
// adds to meanwhile.
class KindWords {
 public:
  explicit KindWords(const Vocabulary& vocabulary) {
    for (std::uint32_t id = 0; id < vocabulary.size(); ++id) {
      if (!vocabulary.IsQuestionWord(id) && !vocabulary.IsNegation(id)) continue;
      words_.Add(vocabulary.Word(id));
      question_.push_back(vocabulary.IsQuestionWord(id));
      negation_.push_back(vocabulary.IsNegation(id));
    }
  }

  // What `word` tells of a kind: bit 0 a question word, bit 1 the negation.
  std::uint8_t Marks(std::string_view word) const {
    const std::uint32_t id = words_.Find(word);
    if (id == WordTable::kNone) return 0;
    return static_cast<std::uint8_t>((question_[id] ? 1 : 0) | (negation_[id] ? 2 : 0));
  }

 private:
  WordTable words_;
  std::vector<bool> question_;
  std::vector<bool> negation_;
};

// A word id plus one, at most five bytes of LEB128, as a batch's words
// wait for their postings; a zero byte ends an entry's words. Ids count up
// in the order words are first met, so common words have small ids and
// most codes take one or two bytes where a uint32_t took four; a load
// holds the codes of all its entries until their postings are filed.
constexpr std::size_t kLongestCode = 5;
constexpr std::uint8_t kEndOfEntry = 0;
// Codes read for the last time are given back this many bytes at a time: a
// page at a time would cost a call to the system each.
constexpr std::size_t kDiscardedAtOnce = std::size_t{1} << 18;

// `id` is below Vocabulary::kNone, so one more fits.
void AppendCode(std::uint32_t id, std::vector<std::uint8_t>& codes) {
  ++id;
  while (id >= 0x80) {
    codes.push_back(static_cast<std::uint8_t>(id | 0x80));
    id >>= 7;
  }
  codes.push_back(static_cast<std::uint8_t>(id));
}

std::uint32_t NextCode(const std::uint8_t*& at) {
  std::uint32_t id = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    id |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return id;
  }
}

// The words of the entries of one part of a batch: in `codes`, the ids of
// each entry, distinct, and its end, entry after entry.
struct PartWords {
  std::vector<std::uint8_t> codes;
  // In parts after the first: the words met, numbered in the order met,
  // and what each tells of a kind (KindWords::Marks), until the mind's id
  // of each is known.
  WordTable met;
  std::vector<std::uint8_t> marks;
  std::vector<std::uint32_t> mind_ids;
};

}  // namespace

void SentenceSearch::Update(const MindLists& lists, Vocabulary& vocabulary, std::size_t threads) {
  const std::vector<IndexEntry>& entries = lists.SentenceIndex();
  const std::size_t first = size();
  const std::size_t count = entries.size() - first;
  if (count == 0) return;
  const std::size_t parts = std::max<std::size_t>(1, std::min(threads, count / kEntriesPerPart));
  const auto entry_begin = [&](std::size_t part) { return first + ChunkBegin(part, parts, count); };
  std::vector<PartWords> words(parts);
  kinds_.resize(entries.size());

  // The kind and distinct words of each entry, by id, while its sentence
  // is at hand. The first part gives the mind's own ids; each other part
  // numbers the words it meets itself, since ids follow the order in which
  // words are first met.
  // The room is made here, not in the threads, and for as many words as the
  // sentences can hold, so that no memory is left behind in the heaps of
  // threads once the words go.
  for (std::size_t part = 0; part < parts; ++part) {
    std::size_t most_words = 0;
    for (std::size_t entry = entry_begin(part); entry < entry_begin(part + 1); ++entry) {
      // A word is followed by a separator.
      most_words += entries[entry].sentence(lists.PhraseKeys()).size() / 2;
    }
    words[part].codes.reserve(most_words * kLongestCode + entry_begin(part + 1) -
                              entry_begin(part));
  }
  const KindWords kind_words(vocabulary);
  RunChunks(parts, threads, [&](std::size_t part) {
    PartWords& own = words[part];
    // By id, 1 + the entry (counted from the part's first) that last held
    // the word: a word counts once per entry, and marking it is cheaper
    // than sorting the entry's words.
    std::vector<std::uint32_t> held_by;
    const std::size_t begin = entry_begin(part);
    const std::size_t end = entry_begin(part + 1);
    for (std::size_t entry = begin; entry < end; ++entry) {
      const std::string_view sentence = entries[entry].sentence(lists.PhraseKeys());
      const auto mark = static_cast<std::uint32_t>(entry - begin + 1);
      SentenceKindFinder finder(sentence);
      WordScanner scanner(sentence);
      std::string_view word;
      while (scanner.Next(word)) {
        std::uint32_t id;
        if (part == 0) {
          id = vocabulary.Add(word, scanner.Packed());
          vocabulary.Classify(id, finder);
        } else {
          id = own.met.Add(word, scanner.Packed());
          if (id == own.marks.size()) own.marks.push_back(kind_words.Marks(word));
          if (own.marks[id] & 1) finder.SawQuestionWord();
          if (own.marks[id] & 2) finder.SawNegation();
        }
        if (id >= held_by.size()) held_by.resize(std::max<std::size_t>(id + 1, 2 * held_by.size()));
        if (held_by[id] == mark) continue;
        held_by[id] = mark;
        AppendCode(id, own.codes);
      }
      // The entry's words are those of its sentence and its position word.
      if (vocabulary.IsQuestionPosition(entries[entry].position())) finder.SawQuestionWord();
      kinds_[entry] = finder.Kind();
      own.codes.push_back(kEndOfEntry);
    }
  });
  for (std::size_t part = 1; part < parts; ++part) {
    std::vector<std::uint32_t>& ids = words[part].mind_ids;
    const WordTable& met = words[part].met;
    ids.reserve(met.size());
    for (std::uint32_t id = 0; id < met.size(); ++id) ids.push_back(vocabulary.Add(met.Word(id)));
    // What the part met goes before the postings take their room.
    words[part].met = WordTable();
    ReleaseMemory(words[part].marks);
  }

  postings_.Append(parts, threads, vocabulary.size(), [&](std::size_t part, auto&& add, bool last) {
    const PartWords& own = words[part];
    const std::uint8_t* at = own.codes.data();
    const std::uint8_t* unread = at;
    for (std::size_t entry = entry_begin(part); entry < entry_begin(part + 1); ++entry) {
      const SentenceKind kind = kinds_[entry];
      const auto number = static_cast<std::uint32_t>(entry);
      while (*at != kEndOfEntry) {
        const std::uint32_t id = NextCode(at) - 1;
        add(kind, part == 0 ? id : own.mind_ids[id], number);
      }
      ++at;
      // Read for the last time, the codes go behind the reader while the
      // postings take their pages: that is a load's peak of memory.
      if (last && static_cast<std::size_t>(at - unread) >= kDiscardedAtOnce) {
        DiscardPages(unread, static_cast<std::size_t>(at - unread));
        unread = at;
      }
    }
  });
  // The words go before the position index takes its room.
  ReleaseMemory(words);

  positions_.Build(entries);
}

void SentenceSearch::Clear() {
  ReleaseMemory(kinds_);
  postings_.Clear();
  positions_.Clear();
}

std::string SentenceSearch::MatchSentence(const MindLists& lists, const Vocabulary& vocabulary,
                                          std::string_view sentence, const AcceptReply& accept,
                                          MatchTrace* trace) const {
  // A usual sentence's words and cursors fit here, so that a reply does not
  // go to the heap for each word; a longer one goes on to the heap.
  StackArena<kUsualBookkeeping> arena;
  std::pmr::vector<SharedWord> shared(arena.resource());
  // Where each distinct word stands in `shared`: a sentence may hold a
  // million distinct numbers.
  std::pmr::unordered_map<WordKey, std::size_t, WordKeyHash> index_of(arena.resource());
  const std::size_t usual_words = std::min(MostWords(sentence), kUsualWords);
  shared.reserve(usual_words);
  index_of.reserve(usual_words);
  SentenceKindFinder finder(sentence);
  WordScanner scanner(sentence);
  std::string_view word;
  while (scanner.Next(word)) {
    const std::uint32_t id = vocabulary.Find(word, scanner.Packed());
    vocabulary.Classify(id, finder);
    if (vocabulary.IsIgnored(id)) continue;
    std::optional<std::size_t> position = PositionWordValue(word);
    const EntryNumbers at_position =
        position ? positions_.EntriesAt(lists.SentenceIndex(), *position) : EntryNumbers();
    if (at_position.empty()) position.reset();
    // A word that is neither known nor the number of an entry is in no entry.
    if (id == Vocabulary::kNone && !position) continue;
    const auto [at, added] =
        index_of.try_emplace({id, position.value_or(kNoPosition)}, shared.size());
    if (added) {
      shared.push_back({trace ? std::string(word) : std::string(), id, position, at_position, 1});
    } else {
      ++shared[at->second].count;
    }
  }
  const SentenceKind kind = finder.Kind();

  // The entries of each number's pair, of this kind; the cursors view them.
  std::pmr::vector<OwnedPostingList> numbered(arena.resource());
  numbered.reserve(shared.size());
  std::pmr::vector<PostingCursor> cursors(arena.resource());
  cursors.reserve(shared.size());
  for (std::size_t i = 0; i < shared.size(); ++i) {
    PostingList second;
    if (!shared[i].at_position.empty()) {
      // Reserved above: the views of the lists already made stay valid.
      OwnedPostingList& own = numbered.emplace_back(arena.resource());
      for (std::size_t j = 0; j < shared[i].at_position.size(); ++j) {
        const std::uint32_t entry = shared[i].at_position[j];
        if (kinds_[entry] == kind) own.push_back(entry);
      }
      second = own.view();
    }
    const PostingList plain = postings_.Find(kind, shared[i].id);
    if (plain.empty() && second.empty()) continue;
    cursors.emplace_back(plain, second, std::min(shared[i].count, 2), i);
  }

  const auto replies_at = [&](std::uint32_t entry) -> std::string_view {
    const std::size_t position = lists.SentenceIndex()[entry].position();
    if (position >= lists.PhraseReplies().size()) return {};
    return lists.PhraseReplies()[position];
  };
  const auto scratch = scratch_.Borrow();
  const std::uint32_t found = FindFirstSharedTwice(
      cursors,
      [&](std::uint32_t entry) {
        const std::string_view reply = replies_at(entry);
        return !reply.empty() && accept(reply);
      },
      *scratch);
  if (found == PostingCursor::kEnd) return {};
  if (trace) {
    trace->item = found;
    // In the order the words stand in the sentence.
    std::vector<std::size_t> held;
    for (const PostingCursor& cursor : cursors) {
      if (cursor.Head() == found) held.push_back(cursor.tag());
    }
    std::sort(held.begin(), held.end());
    for (const std::size_t i : held) trace->words.push_back(shared[i].text);
  }
  return std::string(replies_at(found));
}

}  // namespace chatmind
