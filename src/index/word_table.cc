/*
 * Keeps word bytes for WordTable in append-only blocks and gives each new word the next id,
 * recorded in both the word list and the hash table.
 */
#include "index/word_table.h"

#include <algorithm>

#include "base/release.h"

namespace chatmind {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace

std::uint32_t WordTable::Insert(std::string_view word, std::uint64_t packed, std::size_t hash) {
  const auto id = static_cast<std::uint32_t>(words_.size());
  // Room first, so that running out of memory leaves the table as it was.
  table_.Reserve(words_.size() + 1);
  words_.push_back({Keep(word), packed});
  table_.Insert(hash, id);
  return id;
}

void WordTable::Clear() {
  table_.Clear();
  ReleaseMemory(words_);
  blocks_.clear();
}

std::string_view WordTable::Keep(std::string_view word) {
  // Appending within reserved capacity never reallocates a block, so earlier views stay valid; a
  // word longer than kBlockSize gets a block sized to it.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < word.size()) {
    blocks_.emplace_back().reserve(std::max(kBlockSize, word.size()));
  }
  std::string& block = blocks_.back();
  const std::size_t start = block.size();
  block.append(word);
  return std::string_view(block).substr(start);
}

}  // namespace chatmind
