/*
 * Helpers the benchmarks share, which record a failure or a mind's file size in the run's context
 * as they go.
 */
#include "bench_context.h"

namespace chatmind::bench {

void Fail(benchmark::State& state, BenchContext& context, const char* why) {
  state.SkipWithError(why);
  context.failed = true;
}

const BenchMind& MindFor(BenchContext& context, std::size_t pairs) {
  const BenchMind& mind = context.minds.Get(pairs);
  // Each fetch records the size the table shows for this mind.
  context.results.For(pairs).file_bytes = mind.bytes;
  return mind;
}

}  // namespace chatmind::bench
