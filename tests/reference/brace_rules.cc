/*
 * Reference version of the brace-rule matcher, which tests compare the shipped one against. A rule
 * is picked by matching the sentence's ignored words, not its significant ones, against the words
 * of each rule's key, which is split and classified again on every call.
 */
#include "reference/brace_rules.h"

#include <cstddef>

#include "reference/plain_lookups.h"

namespace chatmind::reference {

std::string MatchBraceRules(const MindLists& lists, const StringList& history,
                            std::string_view text) {
  StringList sentences;
  SplitSentences(text, sentences);
  for (const std::string& sentence : sentences) {
    StringList words;
    // The kind is found once per sentence and must equal the kind of each candidate key.
    const SentenceKind kind = ClassifySentence(sentence, lists.QuestionWords(), words);
    StringList significant;
    StringList ignored;
    SeparateIgnored(words, lists.IgnoredWords(), significant, ignored);

    // Only words listed in IgnoredWords are tried; a sentence with none of them cannot trigger a
    // brace rule.
    for (const std::string& ignored_word : ignored) {
      for (std::size_t j = 0; j < lists.BraceKeys().size(); ++j) {
        StringList key_words;
        if (ClassifySentence(lists.BraceKeys()[j], lists.QuestionWords(), key_words) != kind)
          continue;
        if (FindString(ignored_word, key_words) == -1) continue;
        // A stale reply does not end the search: later rules and later ignored words are still
        // tried.
        if (IsFreshByScan(history, lists.BraceReplies()[j]))
          return std::string(lists.BraceReplies()[j]);
      }
    }
  }
  return {};
}

}  // namespace chatmind::reference
