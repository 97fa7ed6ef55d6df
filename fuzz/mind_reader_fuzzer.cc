// Any bytes as a mind file: loading must not fail, and what a save writes
// must load back as the very lists and index that were saved.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "format/mind_lists.h"
#include "format/mind_reader.h"
#include "format/mind_writer.h"
#include "fuzz/fuzz_check.h"
#include "mind/knowledge.h"
#include "support/test_support.h"

namespace chatmind::fuzz {
namespace {

constexpr std::size_t kMaxInputSize = 1 << 16;

std::string Saved(const MindLists& lists) {
  test::StringSink sink;
  WriteSavedMind(lists, {}, sink);
  return sink.bytes();
}

// The index as (sentence, position) pairs in a fixed order: a save keeps
// the entries' texts and renumbers them, but need not keep their order.
std::vector<std::tuple<std::string_view, std::size_t>> IndexOf(const MindLists& lists) {
  std::vector<std::tuple<std::string_view, std::size_t>> entries;
  for (const IndexEntry& entry : lists.SentenceIndex()) {
    Check(entry.position() < lists.PhraseKeys().size(), "an index entry names an existing pair");
    entries.emplace_back(entry.sentence(lists.PhraseKeys()), entry.position());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace
}  // namespace chatmind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace chatmind;
  using fuzz::Check;
  if (size > fuzz::kMaxInputSize) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const MindLists loaded = ReadMindContent(bytes);
  const std::string saved = fuzz::Saved(loaded);
  MindLists reordered = loaded;
  ReorderForSave(reordered);

  const MindLists reloaded = ReadMindContent(saved);
  for (std::size_t l = 0; l < kFileBackedLists; ++l) {
    Check(reloaded[static_cast<ListName>(l)] == reordered[static_cast<ListName>(l)],
          "a saved list loads back as the save ordered it");
  }
  Check(reloaded.PhraseKeys().size() == reloaded.PhraseReplies().size(),
        "keys and replies pair up");
  Check(fuzz::IndexOf(reloaded) == fuzz::IndexOf(reordered),
        "a saved index loads back as the save renumbered it");

  Knowledge knowledge;
  knowledge.Append(ReadMindContent(bytes));
  test::StringSink sink;
  knowledge.WriteSaved(0, sink);
  Check(sink.bytes() == saved, "the knowledge saves what its lists save");
  return 0;
}
