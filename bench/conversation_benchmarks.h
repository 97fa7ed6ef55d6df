#ifndef CHATMIND_BENCH_CONVERSATION_BENCHMARKS_H_
#define CHATMIND_BENCH_CONVERSATION_BENCHMARKS_H_

#include "bench_context.h"

namespace chatmind::bench {

// Registers, for every size of the options: replies per second of 1,000
// conversations of one mind on 1, 2 and (where the machine has more cores)
// all hardware threads, and the memory of 10,000 idle conversations; and
// for the largest size, the latency of replies while the mind saves.
void RegisterConversationBenchmarks(BenchContext& context);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_CONVERSATION_BENCHMARKS_H_
