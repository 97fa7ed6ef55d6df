/*
 * Parses a mind file into lists, reading lines in key/value pairs. Each record is classified by
 * its key line and stored in the lists of its kind. Phrase keys are also split into sentences for
 * the sentence index. Every stored text views the one shared content block.
 */
#include "mind/mind_reader.h"

#include <memory>
#include <utility>

#include "mind/mind_file.h"
#include "mind/mind_format.h"
#include "text/sentences.h"

namespace chatmind {
namespace {

void StoreRecord(MindLists& lists, const TextBlock& content, std::string_view key,
                 std::string_view value) {
  const KeyLine key_line = ClassifyKeyLine(key);
  // Thought records are read but kept nowhere.
  if (key_line.kind == RecordKind::kThought) return;
  for (const RecordLists& place : kRecordLists) {
    if (place.kind != key_line.kind) continue;
    if (key_line.kind == RecordKind::kPhrasePair) {
      // The pair's position is the count of replies before its own is appended, e.g. the third
      // pair gets 2.
      const std::size_t position = lists.PhraseReplies().size();
      SentenceScanner sentences(key);
      std::string_view sentence;
      while (sentences.Next(sentence)) lists.SentenceIndex().push_back({sentence, position});
      lists[place.keys].AppendShared(key, content);
    } else if (HasKey(key_line.kind)) {
      lists[place.keys].AppendShared(key_line.inner_key, content);
    }
    lists[place.values].AppendShared(value, content);
    return;
  }
}

}  // namespace

MindLists ReadMindContent(std::string content) {
  const auto block = std::make_shared<const std::string>(std::move(content));
  MindLists lists;
  MindFileLines lines(*block);
  std::string_view key;
  std::string_view value;
  while (lines.Next(key) && lines.Next(value)) {
    key = LineText(key);
    value = LineText(value);
    // A record with an empty key or value is skipped, its two lines consumed.
    if (key.empty() || value.empty()) continue;
    StoreRecord(lists, block, key, value);
  }
  return lists;
}

std::error_code ReadMindFile(const std::string& path, MindLists& lists, ReadStep* failed_at) {
  std::string content;
  if (const std::error_code error = ReadFileContents(path, content, failed_at)) return error;
  lists = ReadMindContent(std::move(content));
  return {};
}

}  // namespace chatmind
