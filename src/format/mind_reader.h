#ifndef CHATMIND_FORMAT_MIND_READER_H_
#define CHATMIND_FORMAT_MIND_READER_H_

#include <cstddef>
#include <string>

#include "chatmind/status_or.hpp"
#include "format/mind_lists.h"
#include "io/mind_file.h"

namespace chatmind {

// Reads the records of mind file `content` into lists of their own, with an
// index entry for every sentence of every phrase key, its positions counted
// from the first pair read (MindLists::Append renumbers them). The lists
// keep `content` and view their texts there. A large content is read in
// parts on up to `threads` threads (0: one for each processor), joined
// before it returns; the lists are the same. Throws std::bad_alloc when memory runs out.
MindLists ReadMindContent(std::string content, std::size_t threads = 1);

// Reads the mind file at `path` as ReadMindContent does. Fails as
// ReadFileContents does when the file cannot be opened or read.
StatusOr<MindLists> ReadMindFile(const std::string& path, std::size_t threads = 1);

}  // namespace chatmind

#endif  // CHATMIND_FORMAT_MIND_READER_H_
