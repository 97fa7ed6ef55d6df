/*
 * Wraps the system_file calls so callers get a Status: empty on success, otherwise a message with
 * the quoted path and the system's error.
 */
#include "io/mind_file.h"

#include "base/parallel_chunks.h"
#include "io/system_file.h"

namespace chatmind {

Status ReadFileContents(const std::string& path, FileBytes& contents, std::size_t threads) {
  // Starts at kOpen, and ReadWhole moves it to kRead once the file is open, so the message tells
  // which step failed.
  system_file::ReadStep failed_at = system_file::ReadStep::kOpen;
  const std::error_code error =
      system_file::ReadWhole(path, contents, ThreadCount(threads), failed_at);
  if (!error) return {};
  const char* doing = failed_at == system_file::ReadStep::kOpen ? "cannot open " : "cannot read ";
  return Status::FromSystemError(doing + Quoted(path) + ": " + error.message(), error);
}

Status ReplaceFile(const std::string& path, const std::function<bool(ByteSink&)>& produce) {
  const std::error_code error = system_file::Replace(path, produce);
  if (!error) return {};
  return Status::FromSystemError("cannot write " + Quoted(path) + ": " + error.message(), error);
}

}  // namespace chatmind
