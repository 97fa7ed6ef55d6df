#ifndef CHATMIND_BASE_PARALLEL_CHUNKS_H_
#define CHATMIND_BASE_PARALLEL_CHUNKS_H_

#include <cstddef>
#include <functional>

namespace chatmind {

// The number of threads that `requested` threads mean: 0 is every
// processor the system reports (at least one).
std::size_t ThreadCount(std::size_t requested);

// Runs `work(chunk)` for every chunk from 0 to `chunks` - 1, on up to
// `threads` threads, this one among them, all joined before it returns.
// When a thread cannot be started, the threads already running do its
// share. The first exception a chunk throws is thrown here, once every
// thread has stopped; the chunks not yet begun are then skipped.
void RunChunks(std::size_t chunks, std::size_t threads,
               const std::function<void(std::size_t chunk)>& work);

// The part of [0, `size`) that chunk `chunk` of `chunks` covers: the
// half-open range [ChunkBegin(chunk), ChunkBegin(chunk + 1)).
constexpr std::size_t ChunkBegin(std::size_t chunk, std::size_t chunks, std::size_t size) {
  return size / chunks * chunk + size % chunks * chunk / chunks;
}

}  // namespace chatmind

#endif  // CHATMIND_BASE_PARALLEL_CHUNKS_H_
