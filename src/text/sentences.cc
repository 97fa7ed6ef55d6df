#include "text/sentences.h"

#include <cstdint>
#include <cstring>

namespace chatmind {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether one of the eight bytes of `block` is '.', '?' or '!': a byte equal
// to c is a zero byte of block ^ (c * kOnes).
bool HoldsTerminator(std::uint64_t block) {
  const auto zero_byte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return (zero_byte(block ^ ('.' * kOnes)) | zero_byte(block ^ ('?' * kOnes)) |
          zero_byte(block ^ ('!' * kOnes))) != 0;
}

// The position of the last terminator in text[0, end), or npos. Eight bytes
// at a time: a loaded mind scans every key.
std::size_t LastTerminatorBefore(std::string_view text, std::size_t end) {
  while (end >= 8) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + end - 8, 8);
    if (HoldsTerminator(block)) break;
    end -= 8;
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
