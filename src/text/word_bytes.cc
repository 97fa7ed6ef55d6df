#include "text/word_bytes.h"

#include <array>

#include "base/simd.h"
#include "text/words.h"

namespace chatmind {
namespace {

// Bit 0: a word byte; bit 1: a capital letter among them.
constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const auto c = static_cast<char>(i);
    const char lower = LowercaseByte(c);
    if (!IsWordByte(lower)) continue;
    classes[i] = lower == c ? 1 : 3;
  }
  return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

// What the vector classification and the scanner's lowering rely on.
constexpr bool WordBytesLowerBySettingBit5() {
  for (std::size_t i = 0; i < 256; ++i) {
    const auto c = static_cast<char>(i);
    if (kClasses[i] != 0 && LowercaseByte(c) != static_cast<char>(i | 0x20)) return false;
  }
  return true;
}
static_assert(WordBytesLowerBySettingBit5());

#ifdef CHATMIND_HAVE_SSE2
// The bytes, as signed, from `first` to `last`.
__m128i InRange(__m128i bytes, int first, int last) {
  return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(first - 1))),
                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(last + 1))));
}

__m128i Load16(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
__m128i Load8(const char* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); }

// The classes of sixteen bytes, in the low sixteen bits of each mask.
WordBytes FindInVector(__m128i v) {
  const __m128i bit5 = _mm_set1_epi8(0x20);
  // Cyrillic letters are 0xC0-0xFF, -64 to -1 as signed bytes; Latin ones
  // fall in a-z once bit 5 is set.
  const __m128i letters =
      _mm_or_si128(InRange(v, -64, -1), InRange(_mm_or_si128(v, bit5), 'a', 'z'));
  const __m128i others = _mm_or_si128(
      InRange(v, '0', '9'),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
  const __m128i capitals =
      _mm_and_si128(letters, _mm_cmpeq_epi8(_mm_and_si128(v, bit5), _mm_setzero_si128()));
  return {static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_or_si128(letters, others))),
          static_cast<std::uint64_t>(_mm_movemask_epi8(capitals))};
}
#endif

}  // namespace

WordBytes FindWordBytesPortable(const char* bytes, std::size_t size) {
  WordBytes found;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t classes = kClasses[static_cast<unsigned char>(bytes[i])];
    found.word |= (classes & 1) << i;
    found.capital |= (classes >> 1) << i;
  }
  return found;
}

WordBytes FindWordBytes(const char* bytes, std::size_t size) {
#ifdef CHATMIND_HAVE_SSE2
  // Nothing past the bytes is read: the last vector ends where they do and
  // overlaps the one before, whose bits it repeats; a short text is read as
  // two overlapping halves or byte by byte.
  WordBytes found;
  const auto add = [&found](__m128i vector, std::size_t shift) {
    const WordBytes part = FindInVector(vector);
    found.word |= part.word << shift;
    found.capital |= part.capital << shift;
  };
  if (size >= 16) {
    std::size_t done = 0;
    for (; done + 16 <= size; done += 16) add(Load16(bytes + done), done);
    if (done < size) add(Load16(bytes + size - 16), size - 16);
    return found;
  }
  if (size >= 8) {
    const WordBytes halves =
        FindInVector(_mm_unpacklo_epi64(Load8(bytes), Load8(bytes + size - 8)));
    const auto join = [size](std::uint64_t bits) {
      return (bits & 0xff) | (bits >> 8) << (size - 8);
    };
    return {join(halves.word), join(halves.capital)};
  }
#endif
  return FindWordBytesPortable(bytes, size);
}

}  // namespace chatmind
