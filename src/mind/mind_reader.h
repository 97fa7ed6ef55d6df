#ifndef CHATMIND_MIND_MIND_READER_H_
#define CHATMIND_MIND_MIND_READER_H_

#include <cstddef>
#include <string>
#include <system_error>

#include "mind/mind_file.h"
#include "mind/mind_lists.h"

namespace chatmind {

// Reads the records of mind file `content` into lists of their own, with an
// index entry for every sentence of every phrase key, its positions counted
// from the first pair read (MindLists::Append renumbers them). The lists
// keep `content` and view their texts there. A large content is read in
// parts on up to `threads` threads (0: one for each processor), joined
// before it returns; the lists are the same. Throws std::bad_alloc when memory runs out.
MindLists ReadMindContent(std::string content, std::size_t threads = 1);

// Reads the mind file at `path` as ReadMindContent does, into `lists`.
// Returns the system's error when the file cannot be opened or read (see
// ReadFileContents), leaving `lists` alone.
std::error_code ReadMindFile(const std::string& path, MindLists& lists,
                             ReadStep* failed_at = nullptr, std::size_t threads = 1);

}  // namespace chatmind

#endif  // CHATMIND_MIND_MIND_READER_H_
