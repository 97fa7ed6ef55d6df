#include "text/sentences.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/simd.h"

namespace chatmind {
namespace {

// The position of the last terminator in text[0, end), or npos. Eight bytes
// at a time, and the last terminator of eight taken from their bits: a
// loaded mind scans every key.
std::size_t LastTerminatorBefore(std::string_view text, std::size_t end) {
  for (; end >= 8; end -= 8) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + end - 8, 8);
    const std::uint64_t found =
        BytesEqual(block, '.') | BytesEqual(block, '?') | BytesEqual(block, '!');
    if (found == 0) continue;
    // The last in the text is the byte at the highest address.
    const auto byte = static_cast<std::size_t>(std::endian::native == std::endian::little
                                                   ? (63 - std::countl_zero(found)) / 8
                                                   : 7 - std::countr_zero(found) / 8);
    return end - 8 + byte;
  }
  while (end > 0) {
    if (IsSentenceTerminator(text[--end])) return end;
  }
  return std::string_view::npos;
}

}  // namespace

SentenceScanner::SentenceScanner(std::string_view text)
    : rest_(text.substr(0, LastTerminatorBefore(text, text.size()) + 1)) {}

bool SentenceScanner::Next(std::string_view& sentence) {
  while (!rest_.empty()) {
    const std::size_t previous =
        rest_.size() < 2 ? std::string_view::npos : LastTerminatorBefore(rest_, rest_.size() - 1);
    std::string_view found = rest_.substr(previous + 1);
    rest_ = rest_.substr(0, previous + 1);
    // The terminator itself is no space, so this keeps it at least.
    std::size_t spaces = 0;
    while (found[spaces] == ' ') ++spaces;
    found.remove_prefix(spaces);
    if (found.size() >= 2) {
      sentence = found;
      return true;
    }
  }
  return false;
}

}  // namespace chatmind
