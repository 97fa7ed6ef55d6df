#ifndef CHATMIND_TOOLS_LEARNED_H_
#define CHATMIND_TOOLS_LEARNED_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "encoding.h"

namespace chatmind::tool {

// `chatmind learned --mind FILE`: lists the pairs taught since the mind file
// at `path` was last saved, learned or held for review, with an id above
// `after`, at most `limit` of them (0: all), oldest first. Standard output
// gets a header line, then one line for each pair, its columns separated by
// tabs: id, state (learned or pending), time (UTC, RFC 3339, or "unknown"),
// conversation (or "-"), key and reply, in `encoding`. Returns 0, or 2 when
// the mind cannot be read.
int RunLearned(const std::string& path, std::uint64_t after, std::size_t limit, Encoding encoding);

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_LEARNED_H_
