#ifndef CHATMIND_BASE_PREFETCH_H_
#define CHATMIND_BASE_PREFETCH_H_

#include <algorithm>
#include <cstddef>

namespace chatmind {

// Asks the processor for the cache line that holds `at`, so that a read
// soon after need not wait for it. Changes nothing; a compiler without a
// way to ask gets no hint.
inline void PrefetchLine(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

// Asks for the cache lines of the `bytes` bytes at `at`, at most the first
// `most`: a long run is not worth pushing much else out of the cache.
inline void PrefetchBytes(const void* at, std::size_t bytes, std::size_t most) {
  constexpr std::size_t kLine = 64;
  const char* const first = static_cast<const char*>(at);
  const std::size_t count = std::min(bytes, most);
  for (std::size_t offset = 0; offset < count; offset += kLine) PrefetchLine(first + offset);
}

}  // namespace chatmind

#endif  // CHATMIND_BASE_PREFETCH_H_
