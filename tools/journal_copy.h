#ifndef CHATMIND_TOOLS_JOURNAL_COPY_H_
#define CHATMIND_TOOLS_JOURNAL_COPY_H_

#include <string>

#include "chatmind/mind.hpp"

namespace chatmind::tool {

// Opens `mind` as Mind::Open would open the mind file at `path` with its
// journal, but over a private copy of the journal's bytes as they are now,
// so that it works while a server or a conversation holds the journal and
// never refuses one that starts meanwhile. A journal is only appended to,
// so the copy ends at a record or in one being written, which opening
// drops. Without a journal the mind is loaded from `path` alone. Messages
// name the journal, not the copy.
Status OpenOverJournalCopy(Mind& mind, const std::string& path);

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_JOURNAL_COPY_H_
