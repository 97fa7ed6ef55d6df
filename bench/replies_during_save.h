#ifndef CHATMIND_BENCH_REPLIES_DURING_SAVE_H_
#define CHATMIND_BENCH_REPLIES_DURING_SAVE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "chatmind/mind.hpp"
#include "chatmind/status.hpp"
#include "mind_generator.h"

namespace chatmind::bench {

// Reply latencies of threads that answer while the mind saves, or forgets
// a pair: a step that takes the whole mind's time.
struct SaveLatencyRun {
  std::size_t threads = 0;
  std::vector<double> during_micros;   // replies that overlapped a step
  std::vector<double> between_micros;  // replies that overlapped none
  // Of those during a save, the replies that no other thread took the
  // processor from (on a system that tells): their latency is the engine's
  // own, locks and page faults included, and not the machine's scheduling.
  std::vector<double> during_unpreempted_micros;
  std::vector<double> save_seconds;  // each step's duration
};

// `threads` threads answer `lines` through `conversations` new
// conversations of `mind`, each through its own share of them (see
// ConversationShare), timing every reply, while the calling thread takes
// `steps` steps: step(0), step(1) and so on, such as saves of `mind`.
// After each step it waits as long as the step took, so that the replies
// between steps show the latency without one. Returns the first failed
// step's status, and rethrows what a reply threw. With Answering::kStandIn
// the threads do not reply but spin for about as long as a reply takes:
// what then holds them up is the machine's doing, not the engine's.
enum class Answering { kReplies, kStandIn };
Status MeasureRepliesDuringSteps(Mind& mind, const std::vector<BenchLine>& lines,
                                 std::size_t threads, std::size_t conversations, std::size_t steps,
                                 const std::function<Status(std::size_t)>& step,
                                 SaveLatencyRun& run, Answering answer_with = Answering::kReplies);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_REPLIES_DURING_SAVE_H_
