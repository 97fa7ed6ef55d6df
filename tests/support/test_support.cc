/*
 * Helpers shared by the tests. They convert UTF-8 literals to Windows-1251 and build mind files
 * from them, and show bytes readably in failure messages. They also copy pairs out of views, make
 * random text for scanner checks, and provide a temporary directory with whole-file reads and
 * writes.
 */
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "chatmind/windows1251.hpp"
#include "format/mind_reader.h"
#include "text/index_entry.h"

namespace chatmind::test {

Texts EntryTexts(const MindLists& lists) {
  Texts texts;
  for (const IndexEntry& entry : lists.SentenceIndex()) {
    const std::string_view sentence = entry.sentence(lists.PhraseKeys());
    // An entry beyond the pairs has no sentence: its position stands alone.
    texts.push_back(sentence.empty() ? std::to_string(entry.position())
                                     : MakeIndexEntry(sentence, entry.position()));
  }
  return texts;
}

std::string Printable(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0xC0 up, 0xA8 and 0xB8 map to code points, written as two UTF-8 bytes: 0xC0 gives
    // 0x410, which becomes 0xD0 0x90.
    if (byte >= 0xC0 || byte == 0xA8 || byte == 0xB8) {
      const unsigned code = byte >= 0xC0 ? 0x410 + byte - 0xC0 : byte == 0xA8 ? 0x401 : 0x451;
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += c;
    } else {
      // Room for \xNN and the terminating NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out += '"';
}

Pairs LearnedIn(const JournalContent& content) {
  Pairs pairs;
  for (const JournalOperation& operation : content.operations) {
    // Steps of any other kind are skipped.
    if (operation.kind != JournalOperation::Kind::kLearned) continue;
    pairs.emplace_back(operation.pair.key, operation.pair.reply);
  }
  return pairs;
}

Pairs Copies(std::span<const PhrasePair> pairs) {
  Pairs copies;
  for (const PhrasePair& pair : pairs) copies.emplace_back(pair.key, pair.reply);
  return copies;
}

MindLists ListsOf(std::initializer_list<std::string_view> lines) {
  return ReadMindContent(MindFile(lines));
}

std::string W(std::string_view utf8) {
  std::string out;
  // A character with no Windows-1251 byte throws, and the exception carries the converter's
  // message.
  if (const Status converted = AppendWindows1251(utf8, out); !converted) {
    throw std::invalid_argument("W(): " + converted.message());
  }
  return out;
}

std::string RandomText(std::mt19937& random, std::span<const std::string> pieces,
                       std::size_t most) {
  // pieces must not be empty, since size() - 1 is the highest index.
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  const std::size_t size = std::uniform_int_distribution<std::size_t>(0, most)(random);
  std::string text;
  while (text.size() < size) text += pieces[piece(random)];
  return text;
}

std::string MindFile(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) bytes += W(line) + "\r\n";
  return bytes;
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  // A name nobody has; create_directory tells whether it was free.
  std::random_device random;
  // Up to 100 random names are tried. create_directory returns false when the name exists, so a
  // taken name moves on to the next attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = parent / ("chatmind-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("no free name for a temporary directory in " + parent.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored, so the destructor never throws and a leftover directory does not fail a
  // test.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(std::string_view name) const { return (path_ / name).string(); }

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads every byte unchanged; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  // Truncates an existing file; a failed open or write is not reported.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FileNamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::vector<std::string> RepliesOf(const ReplyHistory& history) {
  const std::vector<std::string_view> replies = history.Replies();
  // Copies the history's views into strings that own their text.
  return {replies.begin(), replies.end()};
}

}  // namespace chatmind::test
