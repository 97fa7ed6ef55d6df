#include "index/brace_rule_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <unordered_set>
#include <vector>

#include "index/stack_arena.h"
#include "text/words.h"

namespace chatmind {

void BraceRuleSearch::Update(const MindLists& lists, Vocabulary& vocabulary) {
  // Each new rule's kind and distinct words, ends_[r] past the words of
  // rule first + r.
  std::vector<SentenceKind> kinds;
  std::vector<std::uint32_t> ids;
  std::vector<std::size_t> ends;
  const std::size_t first = size_;
  for (std::size_t rule = first; rule < lists.BraceKeys().size(); ++rule) {
    const std::size_t start = ids.size();
    kinds.push_back(vocabulary.AddWords(lists.BraceKeys()[rule], ids).Kind());
    std::sort(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.end());
    ids.erase(std::unique(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.end()), ids.end());
    ends.push_back(ids.size());
  }
  rules_.Append(1, 1, vocabulary.size(), [&](std::size_t, auto&& add, bool) {
    std::size_t at = 0;
    for (std::size_t r = 0; r < kinds.size(); ++r) {
      for (; at < ends[r]; ++at) add(kinds[r], ids[at], static_cast<std::uint32_t>(first + r));
    }
  });
  size_ = lists.BraceKeys().size();
}

void BraceRuleSearch::Clear() {
  rules_.Clear();
  size_ = 0;
}

std::string BraceRuleSearch::MatchSentence(const MindLists& lists, const Vocabulary& vocabulary,
                                           std::string_view sentence, const AcceptReply& accept,
                                           MatchTrace* trace) const {
  // A usual sentence's ids and the ignored words among them fit here, so
  // that a reply does not go to the heap for them.
  StackArena<> arena;
  std::pmr::vector<std::uint32_t> ids(arena.resource());
  ids.reserve(MostWords(sentence));
  const SentenceKind kind = vocabulary.FindWords(sentence, ids).Kind();
  std::pmr::unordered_set<std::uint32_t> tried(arena.resource());
  for (const std::uint32_t id : ids) {
    // A word asked again would find only the replies it found stale.
    if (!vocabulary.IsIgnored(id) || !tried.insert(id).second) continue;
    for (const std::uint32_t rule : rules_.Find(kind, id)) {
      if (!accept(lists.BraceReplies()[rule])) continue;
      if (trace) {
        trace->item = rule;
        trace->words.emplace_back(vocabulary.Word(id));
      }
      return std::string(lists.BraceReplies()[rule]);
    }
  }
  return {};
}

}  // namespace chatmind
