#ifndef CHATMIND_INDEX_STACK_ARENA_H_
#define CHATMIND_INDEX_STACK_ARENA_H_

#include <array>
#include <cstddef>
#include <memory_resource>

namespace chatmind {

// Memory for the bookkeeping of one search of a reply: its first `kBytes`
// where the arena stands (on the stack), so that a usual sentence's search
// does not go to the heap, and the heap beyond them. All of it goes when the
// arena does. The default holds a usual sentence's word ids and what a rule
// search keeps of them.
template <std::size_t kBytes = 1024>
class StackArena {
 public:
  StackArena() = default;
  StackArena(const StackArena&) = delete;
  StackArena& operator=(const StackArena&) = delete;

  std::pmr::memory_resource* resource() { return &resource_; }

 private:
  std::array<std::byte, kBytes> room_;
  std::pmr::monotonic_buffer_resource resource_{room_.data(), room_.size()};
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_STACK_ARENA_H_
