/*
 * Indexes paren rules for matching. Update appends each new rule's sorted, distinct word ids to
 * one flat array and counts how many rules hold each word. It then files each rule that has words
 * under its rarest word in anchored_, and each wordless rule in wordless_ by kind. MatchSentence
 * looks up the sentence's distinct ids and keeps the anchored rules whose every word is present.
 * It merges those, in rule order, with the wordless rules of the sentence's kind.
 */
#include "index/paren_rule_search.h"

#include <algorithm>
#include <cstddef>
#include <memory_resource>

#include "base/release.h"
#include "index/stack_arena.h"
#include "text/words.h"

namespace chatmind {

void ParenRuleSearch::Update(const MindLists& lists, Vocabulary& vocabulary) {
  const std::size_t first = size();
  std::vector<SentenceKind> kinds;
  std::vector<std::uint32_t> ids;
  for (std::size_t rule = first; rule < lists.ParenKeys().size(); ++rule) {
    ids.clear();
    kinds.push_back(vocabulary.AddWords(lists.ParenKeys()[rule], ids).Kind());
    SortDistinct(ids);
    for (const std::uint32_t id : ids) {
      // Vocabulary ids can run past every id counted so far, so the count grows to reach them,
      // with new words starting at zero.
      if (id >= rules_holding_.size()) rules_holding_.resize(id + 1);
      ++rules_holding_[id];
    }
    words_.insert(words_.end(), ids.begin(), ids.end());
    word_starts_.push_back(static_cast<std::uint32_t>(words_.size()));
  }
  // Anchors are chosen once every new rule is counted, so that they are as
  // rare as this load can tell.
  const auto anchor_of = [this](std::size_t rule) {
    // Ties go to the first, and so lowest, id among the rule's sorted words; rules loaded earlier
    // keep the anchors they were given then.
    return std::min_element(
        words_.begin() + word_starts_[rule], words_.begin() + word_starts_[rule + 1],
        [this](std::uint32_t a, std::uint32_t b) { return rules_holding_[a] < rules_holding_[b]; });
  };
  anchored_.Append(1, 1, vocabulary.size(), [&](std::size_t, auto&& add, bool) {
    for (std::size_t rule = first; rule < size(); ++rule) {
      // A wordless rule has an empty range, where min_element would give the end, which must not
      // be read.
      if (word_starts_[rule] == word_starts_[rule + 1]) continue;
      add(kinds[rule - first], *anchor_of(rule), static_cast<std::uint32_t>(rule));
    }
  });
  for (std::size_t rule = first; rule < size(); ++rule) {
    if (word_starts_[rule] != word_starts_[rule + 1]) continue;
    wordless_[SentenceKindIndex(kinds[rule - first])].push_back(static_cast<std::uint32_t>(rule));
  }
}

void ParenRuleSearch::Clear() {
  // Keeps the leading 0, so that size() reads zero and rule 0's words start at 0.
  word_starts_ = {0};
  ReleaseMemory(words_);
  ReleaseMemory(rules_holding_);
  anchored_.Clear();
  for (auto& rules : wordless_) ReleaseMemory(rules);
}

std::string ParenRuleSearch::MatchSentence(const MindLists& lists, const Vocabulary& vocabulary,
                                           std::string_view sentence, const AcceptReply& accept,
                                           MatchTrace* trace) const {
  // A usual sentence's ids and candidates fit here, so that a reply does
  // not go to the heap for them.
  StackArena<> arena;
  std::pmr::vector<std::uint32_t> present(arena.resource());
  present.reserve(MostWords(sentence));
  const SentenceKind kind = vocabulary.FindWords(sentence, present).Kind();
  // Distinct ids let is_present search by halves, and a rule, filed under a single anchor, is then
  // met at most once below.
  present.resize(SortDistinct(present.data(), present.data() + present.size()));
  const auto is_present = [&](std::uint32_t id) {
    return std::binary_search(present.begin(), present.end(), id);
  };

  std::pmr::vector<std::uint32_t> candidates(arena.resource());
  for (const std::uint32_t id : present) {
    for (const std::uint32_t rule : anchored_.Find(kind, id)) {
      if (std::all_of(words_.begin() + word_starts_[rule], words_.begin() + word_starts_[rule + 1],
                      is_present)) {
        candidates.push_back(rule);
      }
    }
  }
  // Candidates come in the order of the sentence's ids; sorting puts them in rule order for the
  // merge with wordless.
  std::sort(candidates.begin(), candidates.end());

  // Both lists in rule order, merged: the first fresh reply wins.
  const std::vector<std::uint32_t>& wordless = wordless_[SentenceKindIndex(kind)];
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < candidates.size() || j < wordless.size()) {
    const bool take_candidate =
        j == wordless.size() || (i < candidates.size() && candidates[i] < wordless[j]);
    const std::uint32_t rule = take_candidate ? candidates[i++] : wordless[j++];
    if (!accept(lists.ParenReplies()[rule])) continue;
    if (trace) {
      trace->item = rule;
      // Here the loop variable is a place in words_, not a word id.
      for (auto id = word_starts_[rule]; id < word_starts_[rule + 1]; ++id) {
        trace->words.emplace_back(vocabulary.Word(words_[id]));
      }
    }
    return std::string(lists.ParenReplies()[rule]);
  }
  return {};
}

}  // namespace chatmind
