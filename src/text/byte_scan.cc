#include "text/byte_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/simd.h"

namespace chatmind {
namespace {

constexpr char kEndMark = '\x1a';

// Counts the line feeds of `bytes` from `at` on, eight bytes at a time, up
// to the first eight that hold an end mark or a NUL, or the last whole
// eight; returns where it stopped.
std::size_t CountWords(std::string_view bytes, std::size_t at, std::size_t& line_feeds) {
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    if ((BytesEqual(word, '\0') | BytesEqual(word, kEndMark)) != 0) break;
    line_feeds += static_cast<std::size_t>(std::popcount(BytesEqual(word, '\n')));
  }
  return at;
}

#ifdef CHATMIND_HAVE_SSE2
// As CountWords, sixteen bytes at a time: the line feeds of up to 255
// vectors are counted in byte-wide counters, then added up.
std::size_t CountVectors(std::string_view bytes, std::size_t at, std::size_t& line_feeds) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i end_mark = _mm_set1_epi8(kEndMark);
  const __m128i zero = _mm_setzero_si128();
  for (;;) {
    const std::size_t rounds = std::min<std::size_t>(255, (bytes.size() - at) / 16);
    if (rounds == 0) return at;
    __m128i counts = zero;
    std::size_t round = 0;
    for (; round < rounds; ++round, at += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
      const __m128i rare = _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, end_mark));
      if (_mm_movemask_epi8(rare) != 0) break;
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, feed));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    line_feeds += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                  static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    if (round < rounds) return at;
  }
}
#endif

// Counts whole blocks with `count_blocks` and goes byte by byte only
// through a block that holds a NUL or the end mark, and through the last
// bytes.
template <class CountBlocks>
ByteScan Scan(std::string_view bytes, CountBlocks&& count_blocks) {
  ByteScan scan{bytes.size(), 0, bytes.size()};
  std::size_t at = 0;
  while (at < bytes.size()) {
    at = count_blocks(bytes, at, scan.line_feeds);
    for (; at < bytes.size(); ++at) {
      const char c = bytes[at];
      if (c == kEndMark) {
        scan.end = at;
        scan.first_nul = std::min(scan.first_nul, at);
        return scan;
      }
      if (c == '\n') ++scan.line_feeds;
      if (c == '\0') {
        if (scan.first_nul == bytes.size()) scan.first_nul = at;
        ++at;
        break;
      }
    }
  }
  return scan;
}

}  // namespace

ByteScan ScanBytes(std::string_view bytes) {
#ifdef CHATMIND_HAVE_SSE2
  return Scan(bytes, CountVectors);
#else
  return Scan(bytes, CountWords);
#endif
}

ByteScan ScanBytesPortable(std::string_view bytes) { return Scan(bytes, CountWords); }

}  // namespace chatmind
