#include "reference/indexed_sentence.h"

#include <cstddef>

#include "reference/plain_lookups.h"
#include "text/index_entry.h"

namespace chatmind::reference {
namespace {

// The reply of the phrase pair whose position is the last of `entry_words`,
// or an empty string when that position lies outside PhraseReplies. The
// position is checked, not trusted: the index is a separate list, and a
// lookup must never read past the pairs.
std::string_view ReplyAtEntryPosition(const MindLists& lists, const StringList& entry_words) {
  const int position = TextToNumber(entry_words.back());
  if (position < 0 || static_cast<std::size_t>(position) >= lists.PhraseReplies().size()) return {};
  return lists.PhraseReplies()[static_cast<std::size_t>(position)];
}

}  // namespace

std::string MatchIndexedSentence(const MindLists& lists, const StringList& history,
                                 std::string_view text) {
  StringList sentences;
  SplitSentences(text, sentences);
  for (const std::string& sentence : sentences) {
    StringList words;
    const SentenceKind kind = ClassifySentence(sentence, lists.QuestionWords(), words);
    StringList significant;
    StringList ignored;
    SeparateIgnored(words, lists.IgnoredWords(), significant, ignored);
    if (significant.size() < 2) continue;

    for (const IndexEntry& indexed : lists.SentenceIndex()) {
      // An entry beyond the pairs has no key, and no reply to give.
      if (indexed.position() >= lists.PhraseKeys().size()) continue;
      const std::string entry =
          MakeIndexEntry(indexed.sentence(lists.PhraseKeys()), indexed.position());
      StringList entry_words;
      if (ClassifySentence(entry, lists.QuestionWords(), entry_words) != kind) continue;
      if (CountShared(significant, entry_words) < 2) continue;
      const std::string_view reply = ReplyAtEntryPosition(lists, entry_words);
      if (IsFreshByScan(history, reply)) return std::string(reply);
    }
  }
  return {};
}

}  // namespace chatmind::reference
