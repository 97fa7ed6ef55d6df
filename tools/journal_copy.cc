#include "journal_copy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace chatmind::tool {
namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// A file of the user's own in the directory for temporary files, removed
// when this goes; the mind that opened it keeps it open meanwhile.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
  }

  std::error_code Write(const std::string& bytes) {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) return error;
    path_ = (directory / "chatmind-journal-XXXXXX").string();
    // mkstemp makes it readable and writable by its owner alone: the
    // journal holds what users said.
    const int file = ::mkstemp(path_.data());
    if (file < 0) {
      error = LastError();
      path_.clear();
      return error;
    }
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        error = LastError();
        break;
      }
      done += static_cast<std::size_t>(written);
    }
    if (::close(file) != 0 && !error) error = LastError();
    return error;
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// `message` naming `journal` wherever it named `copy`.
std::string Renamed(std::string message, const std::string& copy, const std::string& journal) {
  for (std::size_t at = message.find(copy); at != std::string::npos;
       at = message.find(copy, at + journal.size())) {
    message.replace(at, copy.size(), journal);
  }
  return message;
}

}  // namespace

Status OpenOverJournalCopy(Mind& mind, const std::string& path) {
  const std::string journal = path + ".journal";
  std::error_code error;
  if (!std::filesystem::exists(journal, error)) return mind.Load(path);
  std::ifstream file(journal, std::ios::binary);
  if (!file) {
    const std::error_code failed = LastError();
    return Status::FromSystemError("cannot read the journal '" + journal + "': " + failed.message(),
                                   failed);
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return Status::IOError("cannot read the journal '" + journal + "': read error");
  PrivateCopy copy;
  if (const std::error_code copied = copy.Write(bytes)) {
    return Status::FromSystemError(
        "cannot copy the journal '" + journal + "' to read it: " + copied.message(), copied);
  }
  JournalOptions options;
  options.path = copy.path();
  options.sync = JournalSync::kSystem;
  const Status opened = mind.Open(path, options);
  // Damage is the journal's own; other failures are the mind file's, or
  // the copy's, which their messages name.
  if (opened.code() != Status::Code::kCorruption) return opened;
  return Status::Corruption(Renamed(opened.message(), copy.path(), journal), opened.system_error());
}

}  // namespace chatmind::tool
