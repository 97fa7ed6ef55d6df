#include <windows.h>
// windows.h names ReplaceFileA so; mind_file.h has a ReplaceFile of its own.
#undef ReplaceFile

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "io/buffered_sink.h"
#include "io/system_file.h"
#include "io/temporary_file_guard.h"
#include "io/windows_file.h"

namespace chatmind {
namespace {

constexpr int kTempNameAttempts = 100;
constexpr std::size_t kTemporaryDigits = 8;
constexpr std::string_view kTemporaryExtension = ".tmp";

using windows::FileHandle;
using windows::kMaxTransfer;
using windows::LastError;

// Mind files are opened without sharing: nobody else can open one while the
// engine holds it, and one that somebody else holds open cannot be opened.
HANDLE OpenUnshared(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

std::error_code WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxTransfer));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), request, &written, nullptr)) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(written);
  }
  return {};
}

// Whether the file is flushed to its device after it is filled.
enum class Flush { kNo, kYes };

std::error_code FillFile(HANDLE file, Flush flush, const std::function<bool(ByteSink&)>& produce) {
  BufferedSink sink([file](std::string_view bytes) { return WriteAll(file, bytes); });
  if (!produce(sink) || !sink.Flush()) {
    return sink.error() ? sink.error() : std::make_error_code(std::errc::io_error);
  }
  if (flush == Flush::kYes && !::FlushFileBuffers(file)) return LastError();
  return {};
}

std::error_code WriteInPlace(const std::string& target, Flush flush,
                             const std::function<bool(ByteSink&)>& produce) {
  FileHandle file(OpenUnshared(target, GENERIC_WRITE, CREATE_ALWAYS));
  if (!file.valid()) return LastError();
  const std::error_code filled = FillFile(file.get(), flush, produce);
  const std::error_code closed = file.Close();
  return filled ? filled : closed;
}

// The path of the file itself, links followed; `path` when it cannot be told.
std::string FinalPath(HANDLE file, const std::string& path) {
  char final_path[MAX_PATH];
  const DWORD length = ::GetFinalPathNameByHandleA(file, final_path, sizeof final_path,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= sizeof final_path) return path;
  return std::string(final_path, length);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string TemporaryName(const std::string& target, int attempt) {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  std::uint64_t salt = static_cast<std::uint64_t>(now.QuadPart) * 2654435761u +
                       static_cast<std::uint64_t>(::GetCurrentProcessId()) * 40503u +
                       static_cast<std::uint64_t>(attempt);
  std::string hex(kTemporaryDigits, '0');
  for (std::size_t i = kTemporaryDigits; i-- > 0; salt >>= 4) {
    hex[i] = "0123456789abcdef"[salt & 15];
  }
  return target + "." + hex + std::string(kTemporaryExtension);
}

// Whether `entry` is a name TemporaryName gives for a target named `base`.
bool IsTemporaryName(std::string_view entry, std::string_view base) {
  if (entry.size() != base.size() + 1 + kTemporaryDigits + kTemporaryExtension.size() ||
      entry.substr(0, base.size()) != base || entry[base.size()] != '.' ||
      entry.substr(entry.size() - kTemporaryExtension.size()) != kTemporaryExtension) {
    return false;
  }
  return entry.substr(base.size() + 1, kTemporaryDigits).find_first_not_of("0123456789abcdef") ==
         std::string_view::npos;
}

// A save holds its temporary file open without sharing, and Windows closes
// the files of a process that dies, so a temporary of `target` that can be
// deleted was left by a save that never ended; those of saves still running
// cannot be.
void RemoveDeadTemporaries(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  const std::string base = target.substr(directory.size());
  WIN32_FIND_DATAA found;
  const HANDLE search =
      ::FindFirstFileA((target + ".*" + std::string(kTemporaryExtension)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (IsTemporaryName(found.cFileName, base)) {
      ::DeleteFileA((directory + found.cFileName).c_str());
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

// Creates a new file beside `target`, held without sharing, and sets `name`
// to its name; an invalid handle, with the system's error code set, when
// none can be made there.
HANDLE CreateTemporaryFile(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(target, attempt);
    const HANDLE file = OpenUnshared(candidate, GENERIC_WRITE, CREATE_NEW);
    if (file != INVALID_HANDLE_VALUE) {
      name = std::move(candidate);
      return file;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

namespace system_file {

// Reads on one thread: the parts of a file are read in parallel on POSIX
// systems only.
std::error_code ReadWhole(const std::string& path, FileBytes& contents, std::size_t,
                          ReadStep& step) {
  step = ReadStep::kOpen;
  FileHandle file(OpenUnshared(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return LastError();
  step = ReadStep::kRead;
  contents.clear();
  LARGE_INTEGER size;
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) < contents.max_size()) {
    contents.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char chunk[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return LastError();
    if (got == 0) return {};
    contents.insert(contents.end(), chunk, chunk + got);
  }
}

std::error_code Replace(const std::string& path, const std::function<bool(ByteSink&)>& produce) {
  // The target is held, unshared, until the new content is complete, so that
  // a file somebody else holds open is not saved over; asking to write to it
  // keeps a read-only file as it is.
  FileHandle existing(OpenUnshared(path, GENERIC_WRITE, OPEN_EXISTING));
  if (!existing.valid() && ::GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  if (existing.valid() && ::GetFileType(existing.get()) != FILE_TYPE_DISK) {
    existing.Close();
    return WriteInPlace(path, Flush::kNo, produce);
  }
  const std::string target = existing.valid() ? FinalPath(existing.get(), path) : path;

  RemoveDeadTemporaries(target);
  std::string temporary_name;
  const HANDLE created = CreateTemporaryFile(target, temporary_name);
  if (created == INVALID_HANDLE_VALUE) {
    // A writable file in a directory where we may not create files can
    // still be saved, in place. Any other failure (a missing directory, a
    // full disk) must leave the old file alone.
    const std::error_code error = LastError();
    if (::GetLastError() != ERROR_ACCESS_DENIED || !existing.valid()) return error;
    existing.Close();
    return WriteInPlace(target, Flush::kYes, produce);
  }
  // Declared first, the guard removes the temporary only once it is closed.
  TemporaryFileGuard guard(temporary_name);
  FileHandle temporary(created);
  if (const std::error_code error = FillFile(temporary.get(), Flush::kYes, produce)) return error;
  if (const std::error_code error = temporary.Close()) return error;
  // A file that is open, even by us, cannot be replaced. Another save that
  // starts right now may take the closed temporary for a dead one's; the
  // move then fails and the target keeps its old content.
  if (existing.valid()) existing.Close();
  if (!::MoveFileExA(temporary_name.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  guard.Release();
  return {};
}

}  // namespace system_file
}  // namespace chatmind
