/*
 * Appends item numbers to posting lists kept per kind and per word, each list created on its
 * word's first item.
 */
#include "mind/posting_lists.h"

#include <algorithm>

#include "text/release.h"

namespace chatmind {

void PostingLists::Add(SentenceKind kind, std::uint32_t word, std::uint32_t item) {
  std::vector<std::uint32_t>& of_word = list_of_word_[SentenceKindIndex(kind)];
  if (word >= of_word.size()) {
    // Grows to at least double, filling new slots with kNoList, so word ids arriving one by one
    // resize rarely.
    of_word.resize(std::max<std::size_t>(word + 1, 2 * of_word.size()), kNoList);
  }
  if (of_word[word] == kNoList) {
    lists_.emplace_back();
    of_word[word] = static_cast<std::uint32_t>(lists_.size() - 1);
  }
  lists_[of_word[word]].push_back(item);
}

void PostingLists::Clear() {
  for (auto& of_word : list_of_word_) ReleaseMemory(of_word);
  ReleaseMemory(lists_);
}

}  // namespace chatmind
