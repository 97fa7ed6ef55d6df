#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "chatmind/windows1251.hpp"
#include "format/mind_reader.h"
#include "text/index_entry.h"

namespace chatmind::test {

Texts EntryTexts(const MindLists& lists) {
  Texts texts;
  for (const IndexEntry& entry : lists.SentenceIndex()) {
    texts.push_back(MakeIndexEntry(entry.sentence, entry.position));
  }
  return texts;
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
  if (const Status converted = AppendWindows1251(utf8, out); !converted) {
    throw std::invalid_argument("W(): " + converted.message());
  }
  return out;
}

std::string MindFile(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) bytes += W(line) + "\r\n";
  return bytes;
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "chatmind-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(std::string_view name) const { return (path_ / name).string(); }

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, std::string_view bytes) {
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

}  // namespace chatmind::test
