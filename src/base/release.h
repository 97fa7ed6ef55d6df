#ifndef CHATMIND_BASE_RELEASE_H_
#define CHATMIND_BASE_RELEASE_H_

namespace chatmind {

// Empties `container` and gives its memory back. Assigning {} would not:
// it picks the initializer-list assignment, which keeps the capacity.
template <class Container>
void ReleaseMemory(Container& container) noexcept {
  Container().swap(container);
}

}  // namespace chatmind

#endif  // CHATMIND_BASE_RELEASE_H_
