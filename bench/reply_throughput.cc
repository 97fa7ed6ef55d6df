/*
 * Counts how many replies a set of threads gives in a fixed wall-clock time. Each thread answers
 * through its own share of the open conversations until a shared stop flag is set. A latch lines
 * the workers and the calling thread up, so the clock starts only when every thread is ready.
 */
#include "reply_throughput.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <latch>
#include <thread>

#include "conversation_shares.h"

namespace chatmind::bench {

ThroughputRun MeasureThroughput(Mind& mind, const std::vector<BenchLine>& lines,
                                std::size_t threads, std::size_t conversations, double seconds) {
  using Clock = std::chrono::steady_clock;
  std::vector<Conversation> open = OpenConversations(mind, conversations);
  std::vector<std::size_t> replies(threads);
  std::vector<std::exception_ptr> errors(threads);
  std::atomic<bool> stop = false;
  // The clock starts when every thread is ready to answer.
  std::latch ready(static_cast<std::ptrdiff_t>(threads + 1));
  std::vector<std::thread> workers;
  for (std::size_t thread = 0; thread < threads; ++thread) {
    workers.emplace_back([&, thread] {
      ConversationShare share(open, lines, thread, threads);
      std::size_t answered = 0;
      // Workers wait here with the calling thread, so none answers before the clock starts.
      ready.arrive_and_wait();
      try {
        while (!stop.load(std::memory_order_relaxed)) {
          benchmark::DoNotOptimize(share.ReplyNext());
          ++answered;
        }
      } catch (...) {
        errors[thread] = std::current_exception();
        // A failing thread stops the others early; the run then ends with the rethrow below.
        stop = true;
      }
      replies[thread] = answered;
    });
  }
  ready.arrive_and_wait();
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& worker : workers) worker.join();
  // Measured after the joins, so the time includes each thread finishing its last reply, which is
  // also counted.
  const std::chrono::duration<double> taken = Clock::now() - start;
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  ThroughputRun run;
  for (std::size_t answered : replies) run.replies += answered;
  run.seconds = taken.count();
  return run;
}

}  // namespace chatmind::bench
