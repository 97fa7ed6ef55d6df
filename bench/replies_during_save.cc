/*
 * Times each reply of worker threads while the calling thread runs a series of steps, such as
 * saves. Every reply is stored as a span and sorted afterwards into those that overlapped a step
 * and those that did not. A latch holds the first step back until every thread has answered once,
 * so the first step never runs against idle threads.
 */
#include "replies_during_save.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <latch>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "conversation_shares.h"

namespace chatmind::bench {
namespace {

using Clock = std::chrono::steady_clock;

// How many times the system has taken the processor from this thread to
// run another; 0 where it does not tell.
long Preemptions() {
#if defined(RUSAGE_THREAD)
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  // ru_nivcsw counts involuntary context switches: a change across one reply means the thread lost
  // the processor during it.
  return usage.ru_nivcsw;
#else
  return 0;
#endif
}

// About a reply's time at the median, on the largest mind.
constexpr std::chrono::microseconds kStandInReply{4};

struct Span {
  Clock::time_point start, end;
  bool preempted = false;

  // Half-open intervals: a reply that ends exactly when a step starts does not count as during it.
  bool Overlaps(const Span& other) const { return start < other.end && other.start < end; }
  double Micros() const { return std::chrono::duration<double, std::micro>(end - start).count(); }
};

}  // namespace

Status MeasureRepliesDuringSteps(Mind& mind, const std::vector<BenchLine>& lines,
                                 std::size_t threads, std::size_t conversations, std::size_t steps,
                                 const std::function<Status(std::size_t)>& step,
                                 SaveLatencyRun& run, Answering answer_with) {
  std::vector<Conversation> open = OpenConversations(mind, conversations);
  std::vector<std::vector<Span>> replies(threads);
  std::vector<std::exception_ptr> errors(threads);
  std::atomic<bool> stop = false;
  // The first save starts when every thread is answering.
  std::latch answering(static_cast<std::ptrdiff_t>(threads + 1));
  std::vector<std::thread> workers;
  for (std::size_t thread = 0; thread < threads; ++thread) {
    workers.emplace_back([&, thread] {
      ConversationShare share(open, lines, thread, threads);
      std::vector<Span>& spans = replies[thread];
      try {
        const auto answer = [&] {
          const long preemptions = Preemptions();
          Span span{Clock::now(), {}};
          if (answer_with == Answering::kReplies) {
            benchmark::DoNotOptimize(share.ReplyNext());
          } else {
            // Busy-waits rather than sleeps, so the thread keeps the processor as a real reply
            // would.
            while (Clock::now() - span.start < kStandInReply) {
            }
          }
          span.end = Clock::now();
          span.preempted = Preemptions() != preemptions;
          spans.push_back(span);
        };
        // Each thread answers once before counting down, so the steps start only once every thread
        // has a reply behind it.
        answer();
        answering.count_down();
        while (!stop.load(std::memory_order_relaxed)) answer();
      } catch (...) {
        errors[thread] = std::current_exception();
        // A thread that threw before its first count_down still counts down, or the calling thread
        // would wait at the latch forever.
        if (spans.empty()) answering.count_down();
      }
    });
  }
  answering.arrive_and_wait();
  std::vector<Span> save_spans;
  Status status;
  for (std::size_t i = 0; i < steps && status.ok(); ++i) {
    Span span{Clock::now(), {}};
    status = step(i);
    span.end = Clock::now();
    save_spans.push_back(span);
    // Idles as long as the step took, so roughly half the time has no step and the between-steps
    // latencies get a comparable sample.
    std::this_thread::sleep_for(span.end - span.start);
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& error : errors) {
    // Only the first error, in thread order, is rethrown, after every thread has joined.
    if (error) std::rethrow_exception(error);
  }
  run.threads = threads;
  for (const Span& save : save_spans) {
    run.save_seconds.push_back(std::chrono::duration<double>(save.end - save.start).count());
  }
  for (const std::vector<Span>& spans : replies) {
    for (const Span& reply : spans) {
      // A reply counts as during when it overlaps any step, even partly.
      const bool during = std::any_of(save_spans.begin(), save_spans.end(),
                                      [&reply](const Span& save) { return reply.Overlaps(save); });
      (during ? run.during_micros : run.between_micros).push_back(reply.Micros());
      if (during && !reply.preempted) run.during_unpreempted_micros.push_back(reply.Micros());
    }
  }
  return status;
}

}  // namespace chatmind::bench
