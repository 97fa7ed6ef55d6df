#ifndef CHATMIND_BASE_SIMD_H_
#define CHATMIND_BASE_SIMD_H_

#include <cstdint>

// The engine compares many bytes at once in two ways: with SSE2 vectors
// where the build has them (every x86-64 build, and a 32-bit one built with
// -msse2), which CHATMIND_HAVE_SSE2 tells, and eight bytes in one 64-bit
// number everywhere.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CHATMIND_HAVE_SSE2 1
#endif

namespace chatmind {

// The high bit of each byte of `block` that equals `c`, and no other bit:
// exact, so that a bit's place tells which byte matched.
inline std::uint64_t BytesEqual(std::uint64_t block, char c) {
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
  const std::uint64_t x = block ^ (0x0101010101010101u * static_cast<unsigned char>(c));
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace chatmind

#endif  // CHATMIND_BASE_SIMD_H_
