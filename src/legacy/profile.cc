/*
 * Scans initialization-file text line by line for one entry in one section. Small helpers trim
 * blanks, compare names ignoring ASCII case and strip a matching quote pair. The scan tracks
 * whether the current line lies inside the wanted section and returns at the first matching entry.
 */
#include "legacy/profile.h"

namespace chatmind {
namespace {

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Once one non-blank character exists, find_last_not_of cannot return npos, so the length is
  // always positive: for "  ab " first is 2 and last is 3, giving "ab".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view value) {
  // A lone quote character has size 1 and is kept as it is, as is a pair of different quotes.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view content, std::string_view section,
                                            std::string_view entry) {
  bool in_section = false;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // Without a newline the whole rest is consumed, so the loop ends after this last line.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without ']' turns the section off until the next valid header, and a later header
      // with the wanted name turns it back on.
      in_section = close != std::string_view::npos &&
                   EqualIgnoringAsciiCase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (in_section && equals != std::string_view::npos &&
        EqualIgnoringAsciiCase(Trim(line.substr(0, equals)), entry)) {
      return std::string(Unquote(Trim(line.substr(equals + 1))));
    }
  }
  return std::nullopt;
}

}  // namespace chatmind
