#include "format/mind_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/parallel_chunks.h"
#include "format/mind_format.h"
#include "io/mind_file.h"
#include "text/byte_scan.h"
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
      while (sentences.Next(sentence)) {
        const auto offset = static_cast<std::size_t>(sentence.data() - key.data());
        lists.SentenceIndex().push_back({offset, sentence.size(), position});
      }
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

// One part of the text: where it begins, and how many lines it holds at
// most, to make room for its records.
struct Part {
  std::size_t begin;
  std::size_t lines;
};

// The content up to its end mark, where its first NUL is, and its parts,
// each beginning at a key line, so that no record is split between parts,
// with an end mark.
struct Layout {
  std::string_view text;
  std::size_t first_nul;
  std::vector<Part> cut;
};

// Lays out `content` from one pass over its bytes on threads (ScanBytes).
// Which lines are key lines follows from the count of lines before, which
// the same pass gives.
Layout LayOut(std::string_view content, std::size_t threads) {
  const std::size_t parts =
      std::max<std::size_t>(1, std::min(threads, content.size() / kBytesPerPart));
  const auto chunk = [&](std::size_t part) { return ChunkBegin(part, parts, content.size()); };
  std::vector<ByteScan> scans(parts);
  RunChunks(parts, threads, [&](std::size_t part) {
    scans[part] = ScanBytes(content.substr(chunk(part), chunk(part + 1) - chunk(part)));
  });
  Layout layout{content, content.size(), std::vector<Part>(parts + 1)};
  // The line feeds before each part's beginning.
  std::vector<std::size_t> feeds_before(parts + 1);
  std::size_t feeds = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    const std::size_t begin = chunk(part);
    if (scans[part].end < chunk(part + 1) - begin) {
      // The text ends at an end mark, which few files hold: it is laid out
      // again without the bytes from there on.
      return LayOut(content.substr(0, begin + scans[part].end), threads);
    }
    if (layout.first_nul == content.size() && begin + scans[part].first_nul < chunk(part + 1)) {
      layout.first_nul = begin + scans[part].first_nul;
    }
    if (part > 0) {
      // The part begins after the first line feed from the byte before its
      // chunk on: the only line feed between the two, if it is in the chunk.
      const std::size_t start = NextLineStart(content, begin - 1);
      layout.cut[part].begin = start;
      feeds_before[part] = feeds + (start > begin && content[start - 1] == '\n' ? 1 : 0);
    }
    feeds += scans[part].line_feeds;
  }
  layout.cut[parts].begin = content.size();
  feeds_before[parts] = feeds;
  for (std::size_t part = 0; part < parts; ++part) {
    layout.cut[part].lines = feeds_before[part + 1] - feeds_before[part] + 1;
    // The part would begin at a value line: its key line stays behind.
    if (feeds_before[part] % 2 == 1) {
      layout.cut[part].begin = NextLineStart(content, layout.cut[part].begin);
    }
  }
  return layout;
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

// Reads `content`, which `block` keeps alive, as ReadMindContent does.
MindLists ReadMindBytes(const TextBlock& block, std::string_view content, std::size_t threads) {
  threads = ThreadCount(threads);
  const Layout layout = LayOut(content, threads);
  const std::string_view text = layout.text;
  const std::size_t first_nul = layout.first_nul;
  const std::vector<Part>& cut = layout.cut;
  const std::size_t parts = cut.size() - 1;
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

}  // namespace

MindLists ReadMindContent(std::string content, std::size_t threads) {
  auto block = std::make_shared<const std::string>(std::move(content));
  return ReadMindBytes(block, *block, threads);
}

StatusOr<MindLists> ReadMindFile(const std::string& path, std::size_t threads) {
  auto bytes = std::make_shared<FileBytes>();
  if (Status read = ReadFileContents(path, *bytes, threads); !read.ok()) return read;
  return ReadMindBytes(bytes, std::string_view(bytes->data(), bytes->size()), threads);
}

}  // namespace chatmind
