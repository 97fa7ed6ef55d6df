#ifndef CHATMIND_BENCH_BENCH_CONTEXT_H_
#define CHATMIND_BENCH_BENCH_CONTEXT_H_

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

#include "bench_minds.h"
#include "bench_options.h"
#include "bench_results.h"
#include "scratch_dir.h"
#include "support/test_support.h"

namespace chatmind::bench {

// What the benchmarks of one run share: the minds, a place for files, and
// the figures for the closing tables.
struct BenchContext {
  explicit BenchContext(BenchOptions chosen)
      : options(std::move(chosen)), minds(scratch, options.seed, options.lines) {}

  BenchOptions options;
  test::TempDir scratch{ScratchParent()};
  BenchMinds minds;
  BenchResults results;
  // Set when a benchmark could not measure: a mind did not load or save, or
  // a memory probe failed.
  bool failed = false;
};

// Marks the benchmark as failed, which fails the run.
void Fail(benchmark::State& state, BenchContext& context, const char* why);

// The mind of `pairs` phrase pairs, whose size the table shows.
const BenchMind& MindFor(BenchContext& context, std::size_t pairs);

template <typename Action>
double SecondsOf(Action&& action) {
  const auto before = std::chrono::steady_clock::now();
  action();
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - before;
  return taken.count();
}

// Registers `run(state, pairs)` as "name/pairs". The benchmarks time
// themselves, so the time shown is what each one reports.
template <typename Run>
benchmark::internal::Benchmark* Register(const std::string& name, std::size_t pairs, Run run) {
  return benchmark::RegisterBenchmark((name + "/" + std::to_string(pairs)).c_str(),
                                      [run, pairs](benchmark::State& state) { run(state, pairs); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_BENCH_CONTEXT_H_
