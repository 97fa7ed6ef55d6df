/*
 * Decides what record a key line opens and cuts mind-file content into lines. ClassifyKeyLine
 * tries exact tags, then bracketed forms, else a phrase pair; MindFileLines drops all from the
 * first 0x1A and hands out line views.
 */
#include "format/mind_format.h"

namespace chatmind {

KeyLine ClassifyKeyLine(std::string_view key_line) {
  for (const RecordTag& tag : kRecordTags) {
    if (key_line == tag.key_line) return {tag.kind, {}};
  }
  if (key_line.size() >= 2 && key_line[0] == ' ') {
    for (const BracketForm& form : kBracketForms) {
      // « |» is a bar form: its second byte is both opener and closer.
      if (key_line[1] == form.opener && key_line.back() == form.closer) {
        // The inner key skips the space and opener and stops before the closer: " (x)" gives "x",
        // while " |" alone gives an empty key.
        return {form.kind, key_line.size() > 2 ? key_line.substr(2, key_line.size() - 3) : ""};
      }
    }
  }
  return {RecordKind::kPhrasePair, {}};
}

MindFileLines::MindFileLines(std::string_view content)
    : rest_(content.substr(0, content.find('\x1a'))) {}

bool MindFileLines::Next(std::string_view& line) {
  if (rest_.empty()) return false;
  const std::size_t feed = rest_.find('\n');
  if (feed == std::string_view::npos) {
    line = rest_;
    rest_ = {};
    return true;
  }
  line = rest_.substr(0, feed);
  rest_.remove_prefix(feed + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

}  // namespace chatmind
