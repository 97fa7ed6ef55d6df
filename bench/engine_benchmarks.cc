/*
 * Defines the benchmarks of replies, loads, saves and memory, and registers each one for every
 * mind size of the options. Every benchmark gets the generated mind for its size through MindFor.
 * It writes its figures both into the run's counters and into context.results for that size, where
 * later benchmarks and reports can read them. Reply benchmarks time one pass over the mix on a
 * freshly loaded engine. The conversation and reference runs compare themselves with the engine
 * run of the same size, which is registered before them.
 */
#include "engine_benchmarks.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "chatmind/engine.hpp"
#include "chatmind/mind.hpp"
#include "conversation_replier.h"
#include "line_count_floor.h"
#include "memory_probe.h"
#include "reference/reference_engine.h"

namespace chatmind::bench {
namespace {

// The settings file is never there: every fallback is the default reply,
// as the reference engine's.
std::string AbsentSettings(const BenchContext& context) {
  return context.scratch.Path("absent.INI");
}

// A fresh engine per size that has loaded the mind once answers the mix.
template <typename AnyEngine>
bool TimeFreshEngine(benchmark::State& state, BenchContext& context, const BenchMind& mind,
                     AnyEngine& engine, std::optional<ReplyRun>& result) {
  // Each iteration loads the mind again, so the reply times start from a freshly loaded mind. With
  // Iterations(1), as registered, the loop runs once.
  for (auto _ : state) {
    if (!engine.LoadMind(mind.path)) {
      Fail(state, context, "the mind did not load");
      return false;
    }
    // TimeReplies replaces `result`, so only the last iteration's run stays in the slot.
    result = TimeReplies(engine, mind.lines, context.options.reply_seconds);
    // The reported time is the reply pass alone; the load is left out.
    state.SetIterationTime(result->seconds);
  }
  return true;
}

template <typename AnyEngine>
void Replies(benchmark::State& state, BenchContext& context, std::size_t pairs,
             std::optional<ReplyRun> SizeResults::*slot, AnyEngine engine) {
  const BenchMind& mind = MindFor(context, pairs);
  SizeResults& results = context.results.For(pairs);
  // A failed load returns here, before the slot is read.
  if (!TimeFreshEngine(state, context, mind, engine, results.*slot)) return;
  const ReplyRun& run = *(results.*slot);
  state.counters["p50_us"] = Percentile(run.micros, 0.5);
  state.counters["p99_us"] = Percentile(run.micros, 0.99);
  state.counters["lines"] = static_cast<double>(run.micros.size());
  // The reference and the conversation are set against the engine's run of the same size, and only
  // when that run exists. Speedup and Mismatches take the engine's run first.
  if (slot == &SizeResults::reference && results.engine) {
    state.counters["speedup"] = Speedup(*results.engine, run);
    state.counters["mismatches"] = static_cast<double>(Mismatches(*results.engine, run));
  }
  if (slot == &SizeResults::conversation && results.engine) {
    state.counters["p50_vs_engine"] = Speedup(*results.engine, run);
    state.counters["mismatches"] = static_cast<double>(Mismatches(*results.engine, run));
  }
}

// One conversation over a mind with a journal: what each sync policy adds
// to a reply that learns. The journal lies in the system's temporary
// directory (TMPDIR), on a disk where there is one, so that a sync costs
// what it costs there.
void JournaledReplies(benchmark::State& state, BenchContext& context, std::size_t pairs,
                      JournalSync sync, const std::string& policy) {
  const BenchMind& mind = MindFor(context, pairs);
  const test::TempDir on_disk;
  // The journal's name carries the size, e.g. replies-1000.journal for 1,000 pairs.
  JournaledReplier replier(sync, on_disk.Path("replies-" + std::to_string(pairs) + ".journal"));
  std::optional<ReplyRun> run;
  // The run stays local until the end, then moves into results.journaled under the policy's name.
  if (!TimeFreshEngine(state, context, mind, replier, run)) return;
  SizeResults& results = context.results.For(pairs);
  state.counters["p50_us"] = Percentile(run->micros, 0.5);
  state.counters["p99_us"] = Percentile(run->micros, 0.99);
  if (results.conversation) {
    // The median cost the journal adds over the plain conversation of the same size. It is present
    // only when that conversation run has already stored its result.
    state.counters["p50_added_us"] =
        Percentile(run->micros, 0.5) - Percentile(results.conversation->micros, 0.5);
  }
  results.journaled[policy] = std::move(*run);
}

// The floor of the file of `pairs` pairs, measured once per run.
std::optional<double> FloorOf(BenchContext& context, std::size_t pairs) {
  SizeResults& results = context.results.For(pairs);
  // wc runs only the first time a size asks. A failed wc leaves the cache empty, so a later call
  // tries again.
  if (!results.wc_seconds) results.wc_seconds = LineCountSeconds(MindFor(context, pairs).path);
  return results.wc_seconds;
}

// A fresh chatmind::Mind that may use `threads` threads loads the mind.
void Load(benchmark::State& state, BenchContext& context, std::size_t pairs, std::size_t threads) {
  const BenchMind& mind = MindFor(context, pairs);
  const std::optional<double> floor = FloorOf(context, pairs);
  MindOptions options;
  options.threads = threads;
  double seconds = 0;
  for (auto _ : state) {
    // A new Mind each iteration, so no load reuses what an earlier one built. The previous one is
    // destroyed outside the timed lambda.
    auto loaded_mind = std::make_unique<Mind>(options);
    bool loaded = false;
    const double taken =
        SecondsOf([&] { loaded = static_cast<bool>(loaded_mind->Load(mind.path)); });
    if (!loaded) {
      Fail(state, context, "the mind did not load");
      return;
    }
    state.SetIterationTime(taken);
    seconds += taken;
  }
  const double iterations = static_cast<double>(state.iterations());
  // `loads` keeps one run per thread count for this size.
  FileRun& run = context.results.For(pairs).loads[threads];
  // Throughput over all iterations: a 50 MB file loaded 4 times in 2 s gives 50e6 * 4 / 2 / 1e6 =
  // 100 MB/s.
  run.mb_per_s = static_cast<double>(mind.bytes) * iterations / seconds / 1e6;
  state.counters["MB_per_s"] = *run.mb_per_s;
  if (floor) {
    // Mean seconds per load over wc's seconds: 0.5 s per load against a 0.1 s floor gives 5.
    run.floor_ratio = seconds / iterations / *floor;
    state.counters["x_wc"] = *run.floor_ratio;
  }
}

// A save unloads the mind, so it is loaded again, untimed, before each.
void Save(benchmark::State& state, BenchContext& context, std::size_t pairs) {
  const BenchMind& mind = MindFor(context, pairs);
  const std::optional<double> floor = FloorOf(context, pairs);
  const std::string target = context.scratch.Path("saved-" + std::to_string(pairs) + ".mind");
  Engine engine(AbsentSettings(context));
  double seconds = 0;
  for (auto _ : state) {
    bool saved = false;
    const double taken =
        engine.LoadMind(mind.path) ? SecondsOf([&] { saved = engine.SaveMind(target); }) : 0;
    if (!saved) {
      Fail(state, context, "the mind did not load or save");
      return;
    }
    state.SetIterationTime(taken);
    seconds += taken;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double mb_per_s =
      static_cast<double>(std::filesystem::file_size(target)) * iterations / seconds / 1e6;
  // The saved file is removed once its size has been read.
  std::filesystem::remove(target);
  SizeResults& results = context.results.For(pairs);
  state.counters["MB_per_s"] = mb_per_s;
  results.save.mb_per_s = mb_per_s;
  if (floor) {
    results.save.floor_ratio = seconds / iterations / *floor;
    state.counters["x_wc"] = *results.save.floor_ratio;
  }
}

// The resident memory of a process that loaded the mind, at its peak and
// once the load returned, less that of a process with an empty engine.
void Memory(benchmark::State& state, BenchContext& context, std::size_t pairs) {
  const BenchMind& mind = MindFor(context, pairs);
  std::optional<ProbedMemory> baseline, loaded;
  for (auto _ : state) {
    // Both probes run as child processes. The iteration time is only their wall time; the counters
    // below are the result.
    state.SetIterationTime(SecondsOf([&] {
      // An empty path makes the probe load nothing, which gives the baseline.
      baseline = ProbeMemory("");
      loaded = ProbeMemory(mind.path);
    }));
  }
  if (!baseline || !loaded) {
    Fail(state, context, "the memory probe failed");
    return;
  }
  const auto above = [](std::uint64_t kib, std::uint64_t base_kib) {
    // Clamps at zero: a figure below the baseline counts as 0 instead of wrapping the unsigned
    // subtraction.
    return static_cast<double>(kib - std::min(kib, base_kib)) * 1024;
  };
  const double peak = above(loaded->peak_kib, baseline->peak_kib);
  const double resident = above(loaded->resident_kib, baseline->resident_kib);
  SizeResults& results = context.results.For(pairs);
  const auto file_bytes = static_cast<double>(mind.bytes);
  results.peak_mib = peak / (1024 * 1024);
  // Ratios per file byte: a 100 MiB peak over a 50 MiB file gives 2.
  results.peak_file_ratio = peak / file_bytes;
  results.resident_mib = resident / (1024 * 1024);
  results.resident_file_ratio = resident / file_bytes;
  state.counters["peak_MiB"] = *results.peak_mib;
  state.counters["peak_per_file_byte"] = *results.peak_file_ratio;
  state.counters["resident_MiB"] = *results.resident_mib;
  state.counters["resident_per_file_byte"] = *results.resident_file_ratio;
}

}  // namespace

void RegisterEngineBenchmarks(BenchContext& context) {
  const std::vector<std::size_t>& sizes = context.options.sizes;
  for (std::size_t pairs : sizes) {
    // Each loop registers one benchmark per size. The size returns as `n`, so `context` is the
    // only capture.
    Register("reply/engine", pairs, [&context](benchmark::State& state, std::size_t n) {
      Replies(state, context, n, &SizeResults::engine, Engine(AbsentSettings(context)));
    })->Iterations(1);
  }
  for (std::size_t pairs : sizes) {
    Register("reply/conversation", pairs, [&context](benchmark::State& state, std::size_t n) {
      Replies(state, context, n, &SizeResults::conversation, ConversationReplier());
    })->Iterations(1);
  }
  const std::pair<JournalSync, const char*> policies[] = {{JournalSync::kSystem, "system"},
                                                          {JournalSync::kGrouped, "grouped"},
                                                          {JournalSync::kEveryPair, "every-pair"}};
  for (std::size_t pairs : sizes) {
    for (const auto& [sync, policy] : policies) {
      Register(
          std::string("reply/journal:") + policy, pairs,
          [&context, sync, name = std::string(policy)](benchmark::State& state, std::size_t n) {
            JournaledReplies(state, context, n, sync, name);
          })
          ->Iterations(1);
    }
  }
  for (std::size_t pairs : sizes) {
    // The reference engine is timed only up to reference_max_pairs pairs.
    if (pairs > context.options.reference_max_pairs) continue;
    Register("reply/reference", pairs, [&context](benchmark::State& state, std::size_t n) {
      Replies(state, context, n, &SizeResults::reference, reference::ReferenceEngine());
    })->Iterations(1);
  }
  // Load benchmarks are grouped by thread count: load/threads:1 for every size, then
  // load/threads:2.
  for (const std::size_t threads : kLoadThreads) {
    for (std::size_t pairs : sizes) {
      Register("load/threads:" + std::to_string(threads), pairs,
               [&context, threads](benchmark::State& state, std::size_t n) {
                 Load(state, context, n, threads);
               });
    }
  }
  for (std::size_t pairs : sizes) {
    // Save sets no iteration count, so the library picks one.
    Register("save", pairs,
             [&context](benchmark::State& state, std::size_t n) { Save(state, context, n); });
  }
  for (std::size_t pairs : sizes) {
    Register("memory", pairs, [&context](benchmark::State& state, std::size_t n) {
      Memory(state, context, n);
    })->Iterations(1);
  }
}

}  // namespace chatmind::bench
