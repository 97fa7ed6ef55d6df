#ifndef CHATMIND_INDEX_WORD_TABLE_H_
#define CHATMIND_INDEX_WORD_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "index/id_hash_table.h"
#include "text/byte_hash.h"
#include "text/same_bytes.h"
#include "text/words.h"

namespace chatmind {

// Gives each distinct word a small number, its id, so that word lists can
// be compared as numbers. Ids count up from 0 in the order words are added.
class WordTable {
 public:
  static constexpr std::uint32_t kNone = IdHashTable::kNone;

  // Returns the id of `word`, adding it when it is new. `packed` must be
  // PackWord(word): a word of up to eight bytes is then found by comparing
  // one number, without reading the bytes of the words it meets.
  std::uint32_t Add(std::string_view word, std::uint64_t packed) {
    const std::size_t hash = Hash(word, packed);
    const std::uint32_t found = Find(word, packed, hash);
    return found != kNone ? found : Insert(word, packed, hash);
  }
  std::uint32_t Add(std::string_view word) { return Add(word, PackWord(word)); }

  // Returns the id of `word`, or kNone when it was never added; `packed`
  // as for Add.
  std::uint32_t Find(std::string_view word, std::uint64_t packed) const {
    return Find(word, packed, Hash(word, packed));
  }
  std::uint32_t Find(std::string_view word) const { return Find(word, PackWord(word)); }

  // The word whose id is `id`, which must have been given by Add.
  std::string_view Word(std::uint32_t id) const { return words_[id].text; }

  std::size_t size() const { return words_.size(); }

  void Clear();

 private:
  static std::size_t Hash(std::string_view word, std::uint64_t packed) {
    return static_cast<std::size_t>(packed != 0 ? HashNumber(packed) : HashBytes(word));
  }

  std::uint32_t Find(std::string_view word, std::uint64_t packed, std::size_t hash) const {
    return table_.Find(hash, [&](std::uint32_t id) {
      return packed != 0 ? words_[id].packed == packed : SameBytes(words_[id].text, word);
    });
  }

  // Adds `word`, which is not held, under `hash`.
  std::uint32_t Insert(std::string_view word, std::uint64_t packed, std::size_t hash);
  std::string_view Keep(std::string_view word);

  IdHashTable table_;
  // By id, each word and PackWord of it.
  struct Entry {
    std::string_view text;
    std::uint64_t packed;
  };
  std::vector<Entry> words_;
  // Blocks of word bytes; a block is never moved, so the views stay valid.
  std::deque<std::string> blocks_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_WORD_TABLE_H_
