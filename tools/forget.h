#ifndef CHATMIND_TOOLS_FORGET_H_
#define CHATMIND_TOOLS_FORGET_H_

#include <string>

#include "encoding.h"

namespace chatmind::tool {

// `chatmind forget --mind FILE --key TEXT --reply TEXT`: opens the mind file
// at `path` with its journal, forgets every phrase pair (key, reply), given
// in `encoding`, and records that in the journal, where it lasts until the
// next save leaves the pairs out of the file. Returns 0 when pairs were
// forgotten, 1 when the mind holds none, and 2 when the text cannot be put
// into Windows-1251 or the mind cannot be opened, for instance because a
// server holds it.
int RunForget(const std::string& path, const std::string& key, const std::string& reply,
              Encoding encoding);

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_FORGET_H_
