#ifndef CHATMIND_INDEX_MATCH_TRACE_H_
#define CHATMIND_INDEX_MATCH_TRACE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chatmind {

// Whether a candidate reply may be given now; a search passes over those
// it may not.
using AcceptReply = std::function<bool(std::string_view reply)>;

// What a search matched, for explaining the reply it gave.
struct MatchTrace {
  // The index entry (sentences) or the rule (paren and brace rules) that
  // answered.
  std::size_t item = 0;
  // Index entry: the significant words shared with the sentence. Paren
  // rule: the words of its key. Brace rule: the ignored word it holds.
  std::vector<std::string> words;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_MATCH_TRACE_H_
