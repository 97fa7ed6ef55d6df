/*
 * Spreads numbered chunks of work over threads, each of which claims the next unclaimed chunk from
 * one shared atomic counter until none are left; the calling thread works too.
 */
#include "base/parallel_chunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace chatmind {

std::size_t ThreadCount(std::size_t requested) {
  if (requested > 0) return requested;
  // hardware_concurrency may report 0, so the count is at least one.
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

void RunChunks(std::size_t chunks, std::size_t threads,
               const std::function<void(std::size_t chunk)>& work) {
  if (chunks <= 1 || threads <= 1) {
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) work(chunk);
    return;
  }
  std::atomic<std::size_t> next = 0;
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto run = [&] {
    for (std::size_t chunk; (chunk = next.fetch_add(1)) < chunks;) {
      try {
        work(chunk);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        // Every later fetch_add then returns at least `chunks`, so each thread stops before
        // starting another chunk.
        next.store(chunks);
      }
    }
  };
  std::vector<std::thread> helpers;
  // The caller is one of the threads: with 4 threads and 10 chunks, 3 helpers start.
  const std::size_t wanted = std::min(threads, chunks) - 1;
  try {
    helpers.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // Fewer helpers: the chunks are shared among those that started.
  } catch (const std::bad_alloc&) {
  }
  run();
  for (std::thread& helper : helpers) helper.join();
  // Rethrown only after every helper has joined.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace chatmind
