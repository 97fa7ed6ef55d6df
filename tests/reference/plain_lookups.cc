/*
 * Linear-scan lookups over the mind's lists that the reference matchers share. A reply counts as
 * fresh only while it is absent from the conversation history.
 */
#include "reference/plain_lookups.h"

#include <algorithm>

namespace chatmind::reference {

bool IsFreshByScan(const StringList& history, std::string_view reply) {
  // An empty reply is never fresh, so an empty list entry can never be given as an answer.
  return !reply.empty() && FindString(reply, history) == -1;
}

std::ptrdiff_t FindPair(std::string_view a, std::string_view b, const TextList& keys,
                        const TextList& replies) {
  std::ptrdiff_t found = -1;
  const std::size_t count = std::min(keys.size(), replies.size());
  for (std::size_t i = 0; i < count; ++i) {
    // No early exit: a later match overwrites `found`, so the last matching position is returned.
    // Positions past the shorter list are never compared.
    if (keys[i] == a && replies[i] == b) found = static_cast<std::ptrdiff_t>(i);
  }
  return found;
}

std::string MatchExactPhrase(const MindLists& lists, const StringList& history,
                             std::string_view text) {
  for (std::size_t i = 0; i < lists.PhraseKeys().size(); ++i) {
    // The comparison is byte for byte with no case folding, so key "Hi?" does not match text
    // "hi?".
    if (lists.PhraseKeys()[i] == text && IsFreshByScan(history, lists.PhraseReplies()[i])) {
      return std::string(lists.PhraseReplies()[i]);
    }
  }
  return {};
}

std::string FirstFreshPhrase(const TextList& phrases, const StringList& history) {
  for (std::string_view phrase : phrases) {
    if (IsFreshByScan(history, phrase)) return std::string(phrase);
  }
  return {};
}

}  // namespace chatmind::reference
