#ifndef CHATMIND_TESTS_REFERENCE_PLAIN_LOOKUPS_H_
#define CHATMIND_TESTS_REFERENCE_PLAIN_LOOKUPS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "format/mind_lists.h"
#include "reference/plain_text.h"

namespace chatmind::reference {

// True when `reply` is not empty and not in `history`, found by walking it.
bool IsFreshByScan(const StringList& history, std::string_view reply);

// Returns the last position i with keys[i] == a and replies[i] == b, or -1.
std::ptrdiff_t FindPair(std::string_view a, std::string_view b, const TextList& keys,
                        const TextList& replies);

// The reply of the first phrase pair whose key equals `text` byte for byte
// and whose reply is fresh; empty when there is none.
std::string MatchExactPhrase(const MindLists& lists, const StringList& history,
                             std::string_view text);

// The first of `phrases` (the escape or the initial phrases) that is
// fresh; empty when every one has been given.
std::string FirstFreshPhrase(const TextList& phrases, const StringList& history);

}  // namespace chatmind::reference

#endif  // CHATMIND_TESTS_REFERENCE_PLAIN_LOOKUPS_H_
