#ifndef CHATMIND_TEXT_INDEX_ENTRY_H_
#define CHATMIND_TEXT_INDEX_ENTRY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace chatmind {

// Returns the index entry of `sentence` (a sentence as SentenceScanner
// yields it) for the phrase pair at `position`: the sentence with a space
// and the decimal position inserted before its terminator, so that «Как
// дела?» at 12 becomes «Как дела 12?». Its words are the sentence's words
// and the position word.
std::string MakeIndexEntry(std::string_view sentence, std::size_t position);

// Returns n when `word` is the text that MakeIndexEntry writes for position
// n: decimal digits without a leading zero, "0" for zero.
std::optional<std::size_t> PositionWordValue(std::string_view word);

}  // namespace chatmind

#endif  // CHATMIND_TEXT_INDEX_ENTRY_H_
