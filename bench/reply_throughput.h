#ifndef CHATMIND_BENCH_REPLY_THROUGHPUT_H_
#define CHATMIND_BENCH_REPLY_THROUGHPUT_H_

#include <cstddef>
#include <vector>

#include "chatmind/mind.hpp"
#include "mind_generator.h"

namespace chatmind::bench {

struct ThroughputRun {
  std::size_t replies = 0;
  double seconds = 0;  // wall clock, from the threads' start until the last one stopped

  double RepliesPerSecond() const {
    return seconds > 0 ? static_cast<double>(replies) / seconds : 0;
  }
};

// `threads` threads answer `lines` for `seconds` through `conversations`
// new conversations of `mind`, each thread through its own share of them
// (see ConversationShare). Rethrows what a reply threw.
ThroughputRun MeasureThroughput(Mind& mind, const std::vector<BenchLine>& lines,
                                std::size_t threads, std::size_t conversations, double seconds);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_REPLY_THROUGHPUT_H_
