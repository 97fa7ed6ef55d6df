#include "base/release.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace chatmind {

void ReturnFreePages() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void DiscardPages(const void* data, std::size_t size) noexcept {
#if defined(__linux__)
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Only pages wholly inside: the ones at the edges may hold others' bytes.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  // Advice that fails leaves the pages as they were, which is allowed.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace chatmind
