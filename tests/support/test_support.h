#ifndef CHATMIND_TESTS_SUPPORT_TEST_SUPPORT_H_
#define CHATMIND_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <filesystem>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/journal_records.h"
#include "format/mind_lists.h"
#include "io/mind_file.h"
#include "reply/reply_history.h"

namespace chatmind::test {

// Converts a UTF-8 literal to Windows-1251, so that tests read as text while
// the engine sees its own bytes; throws std::invalid_argument for a
// character Windows-1251 lacks.
std::string W(std::string_view utf8);

using Texts = std::vector<std::string>;

// The text of each entry of SentenceIndex, in order; of an entry beyond
// the pairs, its position alone.
Texts EntryTexts(const MindLists& lists);

// A text of up to about `most` bytes (a length `random` picks), made of
// `pieces` that `random` picks: a scanner checked against its rule meets
// what it must tell apart close together and in every order.
std::string RandomText(std::mt19937& random, std::span<const std::string> pieces, std::size_t most);

// The bytes as text a reader can follow: Cyrillic as UTF-8, other bytes
// outside printable ASCII as \xNN, in quotes.
std::string Printable(std::string_view bytes);

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies of `pairs`, which view texts kept elsewhere.
Pairs Copies(std::span<const PhrasePair> pairs);

// Copies of the learned pairs among the steps of a journal, in order.
Pairs LearnedIn(const JournalContent& content);

// Joins `lines` (UTF-8, converted with W), ending each with CR LF: the
// bytes of a mind file as the writer makes them.
std::string MindFile(std::initializer_list<std::string_view> lines);

// The lists read from the mind file of `lines` (see MindFile).
MindLists ListsOf(std::initializer_list<std::string_view> lines);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  // In the temporary directory (TMPDIR), or in `parent`.
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` inside the directory.
  std::string Path(std::string_view name) const;
  const std::filesystem::path& Root() const { return path_; }

 private:
  std::filesystem::path path_;
};

using chatmind::StringSink;

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);

// The names of the entries of `directory`, in the order the system lists them.
std::vector<std::string> FileNamesIn(const std::string& directory);

// A history's replies in order, as strings to compare with a plain list.
std::vector<std::string> RepliesOf(const ReplyHistory& history);

}  // namespace chatmind::test

#endif  // CHATMIND_TESTS_SUPPORT_TEST_SUPPORT_H_
