#ifndef CHATMIND_BASE_RELEASE_H_
#define CHATMIND_BASE_RELEASE_H_

#include <cstddef>

namespace chatmind {

// Empties `container` and gives its memory back. Assigning {} would not:
// it picks the initializer-list assignment, which keeps the capacity.
template <class Container>
void ReleaseMemory(Container& container) noexcept {
  Container().swap(container);
}

// Hands the free pages of the heap back to the system where the C library
// can, and does nothing elsewhere. Building the indexes frees tens of
// megabytes of working memory, which glibc's allocator would otherwise keep
// resident for as long as the process runs.
void ReturnFreePages() noexcept;

// Hands the whole pages within [data, data + size), which the caller owns
// and will not read again, back to the system where it can (Linux), and
// does nothing elsewhere; their bytes are unspecified afterwards. A buffer
// read once from front to back need not stay resident behind its reader.
void DiscardPages(const void* data, std::size_t size) noexcept;

}  // namespace chatmind

#endif  // CHATMIND_BASE_RELEASE_H_
