#ifndef CHATMIND_BASE_RELEASE_H_
#define CHATMIND_BASE_RELEASE_H_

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

}  // namespace chatmind

#endif  // CHATMIND_BASE_RELEASE_H_
