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

namespace chatmind {

// Gives each distinct word a small number, its id, so that word lists can
// be compared as numbers. Ids count up from 0 in the order words are added.
class WordTable {
 public:
  static constexpr std::uint32_t kNone = IdHashTable::kNone;

  // The hash that the table files `word` under.
  static std::size_t Hash(std::string_view word) {
    return static_cast<std::size_t>(HashBytes(word));
  }

  // Returns the id of `word`, adding it when it is new. `hash` must be
  // Hash(word).
  std::uint32_t Add(std::string_view word, std::size_t hash) {
    const std::uint32_t found = Find(word, hash);
    return found != kNone ? found : Insert(word, hash);
  }
  std::uint32_t Add(std::string_view word) { return Add(word, Hash(word)); }

  // Returns the id of `word`, or kNone when it was never added.
  std::uint32_t Find(std::string_view word, std::size_t hash) const {
    return table_.Find(hash, [&](std::uint32_t id) { return SameBytes(words_[id], word); });
  }
  std::uint32_t Find(std::string_view word) const { return Find(word, Hash(word)); }

  // The word whose id is `id`, which must have been given by Add.
  std::string_view Word(std::uint32_t id) const { return words_[id]; }

  std::size_t size() const { return words_.size(); }

  void Clear();

 private:
  // Adds `word`, which is not held, under `hash`.
  std::uint32_t Insert(std::string_view word, std::size_t hash);
  std::string_view Keep(std::string_view word);

  IdHashTable table_;
  std::vector<std::string_view> words_;
  // Blocks of word bytes; a block is never moved, so the views stay valid.
  std::deque<std::string> blocks_;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_WORD_TABLE_H_
