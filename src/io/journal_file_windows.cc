#include "io/journal_file.h"

namespace chatmind {

// Journals need a file that can be renamed while open and locked; this
// port does not offer them yet, and says so rather than journal unsafely.
std::error_code JournalFile::Open(const std::string&, std::unique_ptr<JournalFile>&) {
  return std::make_error_code(std::errc::not_supported);
}

std::error_code JournalFile::CreateReplacement(const std::string&, std::unique_ptr<JournalFile>&) {
  return std::make_error_code(std::errc::not_supported);
}

}  // namespace chatmind
