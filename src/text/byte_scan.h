#ifndef CHATMIND_TEXT_BYTE_SCAN_H_
#define CHATMIND_TEXT_BYTE_SCAN_H_

#include <cstddef>
#include <string_view>

namespace chatmind {

// What one pass over a mind file's bytes finds before the text is cut
// into lines: where its end mark is, how many lines come before it, and
// where the first NUL byte is.
struct ByteScan {
  // The position of the first end mark (0x1A), or the size of the bytes.
  std::size_t end = 0;
  // The line feeds before `end`.
  std::size_t line_feeds = 0;
  // The position of the first NUL byte before `end`, or `end`.
  std::size_t first_nul = 0;

  friend bool operator==(const ByteScan&, const ByteScan&) = default;
};

// Scans `bytes` with SSE2 where the build has it, sixteen bytes at a time,
// and as ScanBytesPortable does elsewhere; both give the same result.
ByteScan ScanBytes(std::string_view bytes);

// Scans `bytes` eight bytes at a time in plain C++, on any processor.
ByteScan ScanBytesPortable(std::string_view bytes);

}  // namespace chatmind

#endif  // CHATMIND_TEXT_BYTE_SCAN_H_
