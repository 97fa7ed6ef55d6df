#include "format/mind_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/parallel_chunks.h"
#include "format/mind_format.h"
#include "io/mind_file.h"
#include "text/sentences.h"

namespace chatmind {
namespace {

// Content that one thread reads at least, so that threads are worth their
// start.
constexpr std::size_t kBytesPerPart = 1 << 18;

void StoreRecord(MindLists& lists, const TextBlock& content, std::string_view key,
                 std::string_view value) {
  const KeyLine key_line = ClassifyKeyLine(key);
  if (key_line.kind == RecordKind::kThought) return;
  for (const RecordLists& place : kRecordLists) {
    if (place.kind != key_line.kind) continue;
    if (key_line.kind == RecordKind::kPhrasePair) {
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

// The lines of text[begin, end), as MindFileLines cuts them, where `text`
// is the content up to its end mark. Lines that reach `first_nul` (the
// first NUL byte of the text) are cut at it; the others need not look.
class LineCutter {
 public:
  LineCutter(std::string_view text, std::size_t begin, std::size_t end, std::size_t first_nul)
      : text_(text), at_(begin), end_(end), first_nul_(first_nul) {}

  // Sets `line` to the text of the next line; false when none is left.
  bool Next(std::string_view& line) {
    if (at_ >= end_) return false;
    const std::size_t start = at_;
    const void* feed = std::memchr(text_.data() + start, '\n', end_ - start);
    std::size_t line_end = end_;
    at_ = end_;
    if (feed != nullptr) {
      line_end = static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data());
      at_ = line_end + 1;
      if (line_end > start && text_[line_end - 1] == '\r') --line_end;
    }
    line = text_.substr(start, line_end - start);
    if (line_end > first_nul_) line = LineText(line);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_;
  std::size_t end_;
  std::size_t first_nul_;
};

void ReadRecords(std::string_view text, std::size_t begin, std::size_t end, std::size_t first_nul,
                 const TextBlock& content, MindLists& lists) {
  LineCutter lines(text, begin, end, first_nul);
  std::string_view key;
  std::string_view value;
  while (lines.Next(key) && lines.Next(value)) {
    if (key.empty() || value.empty()) continue;
    StoreRecord(lists, content, key, value);
  }
}

// The start of the line after the one that holds text[at], or the end.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
  return feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1
              : text.size();
}

// The number of line feeds in `bytes`, counted in blocks of byte-wide
// counters, which the compiler turns into vector instructions.
std::size_t LineFeeds(std::string_view bytes) {
  constexpr std::size_t kBlock = 255;
  std::size_t feeds = 0;
  while (!bytes.empty()) {
    const std::size_t block = std::min(kBlock, bytes.size());
    unsigned char in_block = 0;
    for (std::size_t i = 0; i < block; ++i)
      in_block = static_cast<unsigned char>(in_block + (bytes[i] == '\n'));
    feeds += in_block;
    bytes.remove_prefix(block);
  }
  return feeds;
}

// One part of the text: where it begins, and how many lines it holds at
// most, to make room for its records.
struct Part {
  std::size_t begin;
  std::size_t lines;
};

// The parts of the text, each beginning at a key line, so that no record
// is split between parts, and an end mark. Which lines are key lines
// follows from the count of lines before, which the parts count at the
// same time.
std::vector<Part> RecordParts(std::string_view text, std::size_t parts, std::size_t threads) {
  std::vector<Part> cut(parts + 1);
  for (std::size_t part = 1; part < parts; ++part) {
    cut[part].begin = NextLineStart(text, ChunkBegin(part, parts, text.size()) - 1);
  }
  cut[parts].begin = text.size();
  RunChunks(parts, threads, [&](std::size_t part) {
    cut[part].lines =
        LineFeeds(text.substr(cut[part].begin, cut[part + 1].begin - cut[part].begin)) + 1;
  });
  std::size_t lines_before = 0;
  for (std::size_t part = 1; part < parts; ++part) {
    lines_before += cut[part - 1].lines - 1;
    // The part would begin at a value line: its key line stays behind.
    if (lines_before % 2 == 1) cut[part].begin = NextLineStart(text, cut[part].begin);
  }
  return cut;
}

// Makes room in `lists` for the records of `lines` lines of `bytes` bytes,
// as though all were phrase pairs with up to two sentences in each key;
// room the records do not take costs address space only.
void MakeRoom(MindLists& lists, std::size_t lines, std::size_t bytes) {
  // A phrase record takes four bytes at least; and however the lines go,
  // the room for each list never takes more than the bytes read.
  const std::size_t records =
      std::min({lines / 2 + 1, bytes / 4 + 1, bytes / sizeof(std::string_view) + 1});
  lists[ListName::kPhraseKeys].Reserve(records, 0);
  lists[ListName::kPhraseReplies].Reserve(records, 0);
  lists.SentenceIndex().reserve(std::min(2 * records, bytes / sizeof(IndexEntry) + 1));
}

}  // namespace

MindLists ReadMindContent(std::string content, std::size_t threads) {
  threads = ThreadCount(threads);
  const auto block = std::make_shared<const std::string>(std::move(content));
  const std::string_view text = std::string_view(*block).substr(0, block->find('\x1a'));
  const std::size_t first_nul = std::min(text.find('\0'), text.size());
  const std::size_t parts =
      std::max<std::size_t>(1, std::min(threads, text.size() / kBytesPerPart));
  const std::vector<Part> cut = RecordParts(text, parts, threads);
  // The room is made here, not in the threads, so that the lists of later
  // parts, which go once copied, leave no memory behind in the heaps of
  // threads; the first part's lists take in the others without moving.
  std::vector<MindLists> read(parts);
  std::size_t lines = 0;
  for (std::size_t part = 0; part < parts; ++part) lines += cut[part].lines;
  MakeRoom(read[0], lines, text.size());
  for (std::size_t part = 1; part < parts; ++part) {
    MakeRoom(read[part], cut[part].lines, cut[part + 1].begin - cut[part].begin);
  }
  RunChunks(parts, threads, [&](std::size_t part) {
    ReadRecords(text, cut[part].begin, cut[part + 1].begin, first_nul, block, read[part]);
  });
  MindLists lists = std::move(read[0]);
  for (std::size_t part = 1; part < parts; ++part) lists.Append(std::move(read[part]));
  return lists;
}

StatusOr<MindLists> ReadMindFile(const std::string& path, std::size_t threads) {
  std::string content;
  if (Status read = ReadFileContents(path, content); !read.ok()) return read;
  return ReadMindContent(std::move(content), threads);
}

}  // namespace chatmind
