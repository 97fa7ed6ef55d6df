#ifndef CHATMIND_MIND_KNOWLEDGE_FILE_H_
#define CHATMIND_MIND_KNOWLEDGE_FILE_H_

#include <string>

#include "chatmind/status.hpp"

#include "mind/knowledge.h"

namespace chatmind {

// Saves everything `knowledge` holds to the mind file at `path` as the C
// interface does (the caller holds the knowledge alone): the file is
// replaced atomically (ReplaceFile) with the records in the order a save
// gives them, and the knowledge is then emptied. When the file cannot be
// written it keeps its old content, the knowledge stays, reordered as the
// save ordered it, and the status says why.
Status SaveAndUnload(Knowledge& knowledge, const std::string& path);

}  // namespace chatmind

#endif  // CHATMIND_MIND_KNOWLEDGE_FILE_H_
