#ifndef CHATMIND_BENCH_ENGINE_BENCHMARKS_H_
#define CHATMIND_BENCH_ENGINE_BENCHMARKS_H_

#include <cstddef>

#include "bench_context.h"

namespace chatmind::bench {

// The numbers of threads that loads are measured with.
inline constexpr std::size_t kLoadThreads[] = {1, 2};

// Registers, for every size of the options: reply latency of the shipped
// engine, of one chatmind::Conversation and of the reference engine (up to
// its largest size), load throughput on each of kLoadThreads threads and
// save throughput, both also against `wc -l` on the same file, and the
// memory of a loaded mind, at its peak and once loaded.
void RegisterEngineBenchmarks(BenchContext& context);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_ENGINE_BENCHMARKS_H_
