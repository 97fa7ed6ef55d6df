#ifndef CHATMIND_BASE_UNINITIALIZED_ALLOCATOR_H_
#define CHATMIND_BASE_UNINITIALIZED_ALLOCATOR_H_

#include <memory>
#include <new>
#include <utility>

namespace chatmind {

// An allocator whose elements are left as they are when a vector grows
// into them, for memory that is written next: its pages are first touched
// where and when it is written, by the thread that writes them, and not all
// at once by a clearing that is then overwritten.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  template <class U>
  void construct(U* at) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

}  // namespace chatmind

#endif  // CHATMIND_BASE_UNINITIALIZED_ALLOCATOR_H_
