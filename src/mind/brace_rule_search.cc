/*
 * Indexes brace keys by sentence kind and word, and answers a sentence with the first accepted
 * brace reply reached through its words. Update is incremental: size_ counts the keys already
 * filed, so each call files only keys added since the last one, and Clear resets it for a full
 * rebuild.
 */
#include "mind/brace_rule_search.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace chatmind {

void BraceRuleSearch::Update(const MindLists& lists, Vocabulary& vocabulary) {
  std::vector<std::uint32_t> ids;
  for (; size_ < lists.BraceKeys().size(); ++size_) {
    ids.clear();
    const SentenceKind kind = vocabulary.AddWords(lists.BraceKeys()[size_], ids).Kind();
    SortDistinct(ids);
    for (const std::uint32_t id : ids) rules_.Add(kind, id, static_cast<std::uint32_t>(size_));
  }
}

void BraceRuleSearch::Clear() {
  rules_.Clear();
  size_ = 0;
}

std::string BraceRuleSearch::MatchSentence(const MindLists& lists, const Vocabulary& vocabulary,
                                           std::string_view sentence, const AcceptReply& accept,
                                           MatchTrace* trace) const {
  std::vector<std::uint32_t> ids;
  const SentenceKind kind = vocabulary.FindWords(sentence, ids).Kind();
  std::unordered_set<std::uint32_t> tried;
  for (const std::uint32_t id : ids) {
    // A word asked again would find only the replies it found stale.
    if (!vocabulary.IsIgnored(id) || !tried.insert(id).second) continue;
    // Rules come in the order Find gives them. The first one whose reply accept takes ends the
    // whole search, and trace records that rule and the one word that led to it.
    for (const std::uint32_t rule : rules_.Find(kind, id)) {
      if (!accept(lists.BraceReplies()[rule])) continue;
      if (trace) {
        trace->item = rule;
        trace->words.emplace_back(vocabulary.Word(id));
      }
      return std::string(lists.BraceReplies()[rule]);
    }
  }
  // An empty string means no rule's reply was accepted.
  return {};
}

}  // namespace chatmind
