/*
 * Reference version of the paren-rule matcher. A rule answers a sentence when the two have the
 * same kind and every word of the rule's key appears among the sentence's words. Sentences are
 * tried in SplitSentences order, and rules in list order.
 */
#include "reference/paren_rules.h"

#include <cstddef>

#include "reference/plain_lookups.h"

namespace chatmind::reference {

std::string MatchParenRules(const MindLists& lists, const StringList& history,
                            std::string_view text) {
  StringList sentences;
  SplitSentences(text, sentences);
  for (const std::string& sentence : sentences) {
    StringList words;
    const SentenceKind kind = ClassifySentence(sentence, lists.QuestionWords(), words);

    for (std::size_t j = 0; j < lists.ParenKeys().size(); ++j) {
      StringList key_words;
      if (ClassifySentence(lists.ParenKeys()[j], lists.QuestionWords(), key_words) != kind)
        continue;
      // The key must be covered by the sentence, not the reverse: key "how are you" matches "how
      // are you today" if the kinds agree. A key with no words is covered by any sentence of its
      // kind.
      if (!ContainsAll(key_words, words)) continue;
      if (IsFreshByScan(history, lists.ParenReplies()[j]))
        return std::string(lists.ParenReplies()[j]);
    }
  }
  return {};
}

}  // namespace chatmind::reference
