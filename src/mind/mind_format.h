#ifndef CHATMIND_MIND_MIND_FORMAT_H_
#define CHATMIND_MIND_MIND_FORMAT_H_

#include <array>

#include "chatmind/mind_format.hpp"
#include "mind/mind_lists.h"

namespace chatmind {

// Where the records of one kind go: tagged records fill `values` alone;
// bracketed records and phrase pairs fill the family `keys` and `values`.
struct RecordLists {
  RecordKind kind;
  ListName keys;
  ListName values;
};

// The kinds that fill lists, in the order in which a save writes their
// sections: phrase pairs, the bracketed forms, then the tags.
inline constexpr std::array<RecordLists, 9> kRecordLists = {{
    {RecordKind::kPhrasePair, ListName::kPhraseKeys, ListName::kPhraseReplies},
    {RecordKind::kParenRule, ListName::kParenKeys, ListName::kParenReplies},
    {RecordKind::kBarRecord, ListName::kBarKeys, ListName::kBarReplies},
    {RecordKind::kBraceRule, ListName::kBraceKeys, ListName::kBraceReplies},
    {RecordKind::kBracketRecord, ListName::kBracketKeys, ListName::kBracketReplies},
    {RecordKind::kQuestionWord, ListName::kQuestionWords, ListName::kQuestionWords},
    {RecordKind::kIgnoredWord, ListName::kIgnoredWords, ListName::kIgnoredWords},
    {RecordKind::kEscapePhrase, ListName::kEscapePhrases, ListName::kEscapePhrases},
    {RecordKind::kInitialPhrase, ListName::kInitialPhrases, ListName::kInitialPhrases},
}};

// Whether records of `kind` carry a key of their own (phrase pairs and the
// bracketed forms) rather than a tag.
constexpr bool HasKey(RecordKind kind) {
  return kind == RecordKind::kPhrasePair || kind == RecordKind::kParenRule ||
         kind == RecordKind::kBarRecord || kind == RecordKind::kBraceRule ||
         kind == RecordKind::kBracketRecord;
}

}  // namespace chatmind

#endif  // CHATMIND_MIND_MIND_FORMAT_H_
