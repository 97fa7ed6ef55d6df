#include "format/mind_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "format/mind_format.h"

namespace chatmind {
namespace {

// Whether `element` holds a line feed or 0x1A, eight bytes at a time: a
// save looks at every byte of the mind.
bool HoldsUnwritable(std::string_view element) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto zero_byte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  std::size_t at = 0;
  for (; at + 8 <= element.size(); at += 8) {
    std::uint64_t block;
    std::memcpy(&block, element.data() + at, 8);
    if ((zero_byte(block ^ ('\n' * kOnes)) | zero_byte(block ^ (0x1a * kOnes))) != 0) return true;
  }
  for (; at < element.size(); ++at) {
    if (element[at] == '\n' || element[at] == '\x1a') return true;
  }
  return false;
}

// A line feed would split the element's line and 0x1A would end the file
// at the next load; both become spaces.
bool WriteElement(ByteSink& sink, std::string_view element) {
  if (!HoldsUnwritable(element)) return sink.Write(element);
  std::string safe(element);
  for (char& c : safe) {
    if (c == '\n' || c == '\x1a') c = ' ';
  }
  return sink.Write(safe);
}

bool WriteLine(ByteSink& sink, std::string_view prefix, std::string_view element,
               std::string_view suffix) {
  return (prefix.empty() || sink.Write(prefix)) && WriteElement(sink, element) &&
         (suffix.empty() || sink.Write(suffix)) && sink.Write("\r\n");
}

// A list as a save sees it: its own elements, then `part` of each extra
// pair, read in the saved order.
class SavedList {
 public:
  SavedList(const TextList& own, std::span<const PhrasePair> extra,
            std::string_view PhrasePair::*part)
      : own_(own), extra_(extra), part_(part) {}

  std::size_t size() const { return own_.size() + extra_.size(); }

  std::string_view operator[](std::size_t position) const {
    const std::size_t source = SavedOrderSource(position, size());
    return source < own_.size() ? own_[source] : extra_[source - own_.size()].*part_;
  }

 private:
  const TextList& own_;
  std::span<const PhrasePair> extra_;
  std::string_view PhrasePair::*part_;
};

bool WriteRecords(ByteSink& sink, const RecordLists& place, const SavedList& keys,
                  const SavedList& values) {
  // A key line is a tag, or the key between a prefix and a suffix.
  std::string_view tag;
  std::string prefix;
  std::string suffix;
  for (const RecordTag& record_tag : kRecordTags) {
    if (record_tag.kind == place.kind) tag = record_tag.key_line;
  }
  for (const BracketForm& form : kBracketForms) {
    if (form.kind != place.kind) continue;
    prefix = {' ', form.opener};
    suffix = {form.closer};
  }
  const bool keyed = HasKey(place.kind);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool key_written =
        keyed ? WriteLine(sink, prefix, keys[i], suffix) : WriteLine(sink, tag, "", "");
    if (!key_written || !WriteLine(sink, "", values[i], "")) return false;
  }
  return true;
}

}  // namespace

std::size_t SavedOrderSource(std::size_t position, std::size_t n) {
  const std::size_t evens = (n + 1) / 2;
  const std::size_t k = n - 1 - position;
  return k < evens ? 2 * k : 2 * (k - evens) + 1;
}

std::size_t SavedOrderTarget(std::size_t position, std::size_t n) {
  const std::size_t evens = (n + 1) / 2;
  const std::size_t k = position % 2 == 0 ? position / 2 : evens + position / 2;
  return n - 1 - k;
}

void ReorderForSave(MindLists& lists) {
  std::array<TextList::Order, kFileBackedLists> reordered;
  for (std::size_t l = 0; l < kFileBackedLists; ++l) {
    const TextList& list = lists[static_cast<ListName>(l)];
    reordered[l] =
        list.ReorderedViews([n = list.size()](std::size_t j) { return SavedOrderSource(j, n); });
  }
  // Nothing below allocates, so a family is never left half reordered.
  for (std::size_t l = 0; l < kFileBackedLists; ++l) {
    lists[static_cast<ListName>(l)].SetOrder(std::move(reordered[l]));
  }
  const std::size_t pairs = lists.PhraseReplies().size();
  for (IndexEntry& entry : lists.SentenceIndex()) {
    if (entry.position() < pairs) entry.MoveTo(SavedOrderTarget(entry.position(), pairs));
  }
}

bool WritePhraseRecord(ByteSink& sink, std::string_view key, std::string_view reply) {
  return WriteLine(sink, "", key, "") && WriteLine(sink, "", reply, "");
}

bool WriteSavedMind(const MindLists& lists, std::span<const PhrasePair> extra, ByteSink& sink) {
  for (const RecordLists& place : kRecordLists) {
    const auto extra_here =
        place.kind == RecordKind::kPhrasePair ? extra : std::span<const PhrasePair>();
    const SavedList keys(lists[place.keys], extra_here, &PhrasePair::key);
    const SavedList values(lists[place.values], extra_here, &PhrasePair::reply);
    if (!WriteRecords(sink, place, keys, values)) return false;
  }
  return true;
}

}  // namespace chatmind
