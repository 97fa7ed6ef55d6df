#ifndef CHATMIND_TOOLS_SERVE_STATE_FILE_H_
#define CHATMIND_TOOLS_SERVE_STATE_FILE_H_

#include <optional>
#include <string>

#include "chatmind/status.hpp"

namespace chatmind::serve {

// The whole file at `path` into `bytes`; nothing, and `bytes` empty, when
// there is no such file.
Status ReadStateFile(const std::string& path, std::optional<std::string>& bytes);

// Replaces the file at `path` with `bytes` so that a crash at any moment
// leaves the old file or the new one, synced to the disk.
Status WriteStateFile(const std::string& path, const std::string& bytes);

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_STATE_FILE_H_
