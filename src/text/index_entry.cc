/*
 * Writes and reads the position word of index entries; PositionWordValue accepts only the digits
 * MakeIndexEntry would write, so each position has one word.
 */
#include "text/index_entry.h"

#include <charconv>
#include <system_error>

namespace chatmind {

std::string MakeIndexEntry(std::string_view sentence, std::size_t position) {
  // The sentence must not be empty: its last byte, the terminator, is written back after the
  // position.
  const std::string_view body = sentence.substr(0, sentence.size() - 1);
  // Twenty digits cover any 64-bit position.
  char digits[24];
  const auto digits_end = std::to_chars(digits, digits + sizeof digits, position).ptr;
  std::string entry;
  entry.reserve(sentence.size() + 1 + static_cast<std::size_t>(digits_end - digits));
  entry.append(body);
  entry.push_back(' ');
  entry.append(digits, digits_end);
  entry.push_back(sentence.back());
  return entry;
}

std::optional<std::size_t> PositionWordValue(std::string_view word) {
  // «07» is refused, since it is not how 7 is written; «0» alone is accepted.
  if (word.empty() || (word[0] == '0' && word.size() > 1)) return std::nullopt;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Overflow, a sign or any trailing non-digit, as in «12a», fails here.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace chatmind
