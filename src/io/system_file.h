#ifndef CHATMIND_IO_SYSTEM_FILE_H_
#define CHATMIND_IO_SYSTEM_FILE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

#include "io/mind_file.h"

// What each system gives mind_file.h: its file calls, with their errors as
// the system reports them.
namespace chatmind::system_file {

// Where reading a file failed.
enum class ReadStep { kOpen, kRead };

// ReadFileContents; sets `failed_at` when it fails.
std::error_code ReadWhole(const std::string& path, FileBytes& contents, std::size_t threads,
                          ReadStep& failed_at);

// ReplaceFile.
std::error_code Replace(const std::string& path, const std::function<bool(ByteSink&)>& produce);

}  // namespace chatmind::system_file

#endif  // CHATMIND_IO_SYSTEM_FILE_H_
