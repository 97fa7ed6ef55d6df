#ifndef CHATMIND_BENCH_ENGINE_BENCHMARKS_H_
#define CHATMIND_BENCH_ENGINE_BENCHMARKS_H_

#include "bench_context.h"

namespace chatmind::bench {

// Registers, for every size of the options: reply latency of the shipped
// engine, of one chatmind::Conversation and of the reference engine (up to
// its largest size), load and save throughput, and the peak memory of a
// loaded mind.
void RegisterEngineBenchmarks(BenchContext& context);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_ENGINE_BENCHMARKS_H_
