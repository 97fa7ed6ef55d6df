#include "conversation_benchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chatmind/mind.hpp"
#include "conversation_memory.h"
#include "line_file.h"
#include "replies_during_save.h"
#include "reply_throughput.h"

namespace chatmind::bench {
namespace {

// How many conversations the threads answer through.
constexpr std::size_t kBusyConversations = 1000;

// How many times the mind saves while threads reply.
constexpr std::size_t kSavesWhileReplying = 3;

// 1 and 2, and every hardware thread where there are more.
std::vector<std::size_t> ThreadCounts() {
  std::vector<std::size_t> counts = {1, 2};
  if (const unsigned hardware = std::thread::hardware_concurrency(); hardware > 2) {
    counts.push_back(hardware);
  }
  return counts;
}

// Loads `mind` into `fresh`; false, with the benchmark failed, when it
// cannot.
bool LoadFresh(Mind& fresh, const BenchMind& mind, benchmark::State& state, BenchContext& context) {
  if (fresh.Load(mind.path)) return true;
  Fail(state, context, "the mind did not load");
  return false;
}

// Each run starts from a freshly loaded mind: learning grows the mind, and
// a mind grown by an earlier run would make the thread counts incomparable.
void Throughput(benchmark::State& state, BenchContext& context, std::size_t pairs,
                std::size_t threads) {
  const BenchMind& mind = MindFor(context, pairs);
  SizeResults& results = context.results.For(pairs);
  for (auto _ : state) {
    Mind fresh;
    if (!LoadFresh(fresh, mind, state, context)) return;
    try {
      const ThroughputRun run = MeasureThroughput(fresh, mind.lines, threads, kBusyConversations,
                                                  context.options.throughput_seconds);
      state.SetIterationTime(run.seconds);
      results.replies_per_s[threads] = run.RepliesPerSecond();
      state.counters["replies"] = static_cast<double>(run.replies);
    } catch (const std::bad_alloc&) {
      Fail(state, context, "out of memory");
      return;
    }
  }
  state.counters["replies_per_s"] = results.replies_per_s[threads];
  if (threads > 1 && results.replies_per_s.contains(1)) {
    state.counters["vs_1_thread"] = results.replies_per_s[threads] / results.replies_per_s[1];
  }
}

// One or two, leaving a core to the save where the machine has few.
std::size_t ThreadsReplyingDuringSave() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(hardware > 1 ? hardware - 1 : 1, 1, 2);
}

// Plain: saves to another file, after which the mind goes on as loaded from
// it. Journal: the mind is opened from its own file with a journal (grouped
// sync, as a server keeps it) and saved to that file, which starts the
// journal afresh. Stand-in: plain saves while the threads spin instead of
// replying, which shows what the machine itself holds a thread up by while
// a save writes and touches memory. Forget: the mind, opened with a journal,
// forgets one phrase pair of its file at each step, which rebuilds what it
// knows beside the replies as a save does.
enum class SaveRun { kPlain, kJournal, kStandIn, kForget };

const char* NameOf(SaveRun kind) {
  switch (kind) {
    case SaveRun::kPlain:
      return "plain";
    case SaveRun::kJournal:
      return "journal";
    case SaveRun::kStandIn:
      return "stand-in";
    case SaveRun::kForget:
      return "forget";
  }
  return "";
}

// The first `count` phrase pairs of the mind file at `path`, as its records
// hold them.
std::vector<std::pair<std::string, std::string>> FirstPhrasePairs(const std::string& path,
                                                                  std::size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string key;
  std::string reply;
  while (pairs.size() < count && std::getline(file, key) && std::getline(file, reply)) {
    for (std::string* line : {&key, &reply}) {
      if (!line->empty() && line->back() == '\r') line->pop_back();
    }
    // Tags and bracketed rules open with a space; phrase keys do not here.
    if (!key.empty() && key[0] != ' ') pairs.emplace_back(key, reply);
  }
  return pairs;
}

void RepliesDuringSave(benchmark::State& state, BenchContext& context, std::size_t pairs,
                       SaveRun kind) {
  const bool journaled = kind == SaveRun::kJournal || kind == SaveRun::kForget;
  const BenchMind& mind = MindFor(context, pairs);
  const std::string target = context.scratch.Path("during-save-" + std::to_string(pairs) + ".mind");
  SizeResults& results = context.results.For(pairs);
  for (auto _ : state) {
    Mind fresh;
    if (journaled) {
      std::filesystem::copy_file(mind.path, target,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::remove(target + ".journal");
      JournalOptions journal;
      journal.sync = JournalSync::kGrouped;
      if (const Status opened = fresh.Open(target, journal); !opened) {
        Fail(state, context, opened.message().c_str());
        return;
      }
    } else if (!LoadFresh(fresh, mind, state, context)) {
      return;
    }
    SaveLatencyRun run;
    const auto forgotten = FirstPhrasePairs(mind.path, kSavesWhileReplying);
    const auto step = [&](std::size_t i) -> Status {
      if (kind != SaveRun::kForget) return fresh.Save(target);
      if (i >= forgotten.size()) return Status::NotFound("the mind has too few phrase pairs");
      return fresh.Forget(forgotten[i].first, forgotten[i].second).status();
    };
    try {
      const Status saved = MeasureRepliesDuringSteps(
          fresh, mind.lines, ThreadsReplyingDuringSave(), kBusyConversations, kSavesWhileReplying,
          step, run, kind == SaveRun::kStandIn ? Answering::kStandIn : Answering::kReplies);
      if (!saved) {
        Fail(state, context, saved.message().c_str());
        return;
      }
    } catch (const std::bad_alloc&) {
      Fail(state, context, "out of memory");
      return;
    }
    state.SetIterationTime(std::accumulate(run.save_seconds.begin(), run.save_seconds.end(), 0.0));
    results.during_save[NameOf(kind)] = std::move(run);
  }
  std::filesystem::remove(target);
  std::filesystem::remove(target + ".journal");
  const SaveLatencyRun& run = results.during_save[NameOf(kind)];
  state.counters["save_s"] = Percentile(run.save_seconds, 0.5);
  state.counters["during_p50_us"] = Percentile(run.during_micros, 0.5);
  state.counters["during_p99_us"] = Percentile(run.during_micros, 0.99);
  state.counters["during_max_us"] = Percentile(run.during_micros, 1);
  state.counters["during_unpreempted_max_us"] = Percentile(run.during_unpreempted_micros, 1);
  state.counters["between_max_us"] = Percentile(run.between_micros, 1);
}

// In a fresh process, which reads the lines from a file.
void IdleMemory(benchmark::State& state, BenchContext& context, std::size_t pairs) {
  const BenchMind& mind = MindFor(context, pairs);
  const std::string lines_path = context.scratch.Path("lines-" + std::to_string(pairs) + ".txt");
  try {
    WriteLineFile(mind.lines, lines_path);
  } catch (const std::runtime_error& error) {
    Fail(state, context, error.what());
    return;
  }
  std::optional<ConversationMemory> memory;
  for (auto _ : state) {
    state.SetIterationTime(
        SecondsOf([&] { memory = ProbeConversationMemory(mind.path, lines_path); }));
  }
  std::filesystem::remove(lines_path);
  if (!memory) {
    Fail(state, context, "the conversation memory probe failed");
    return;
  }
  context.results.For(pairs).idle_conversations = memory;
  state.counters["bytes_per_conversation"] = memory->bytes_per_conversation;
  state.counters["state_bytes"] = memory->state_bytes;
  state.counters["mind_MiB"] = memory->mind_bytes / (1024 * 1024);
}

}  // namespace

void RegisterConversationBenchmarks(BenchContext& context) {
  for (std::size_t pairs : context.options.sizes) {
    for (std::size_t threads : ThreadCounts()) {
      Register("throughput/threads:" + std::to_string(threads), pairs,
               [&context, threads](benchmark::State& state, std::size_t n) {
                 Throughput(state, context, n, threads);
               })
          ->Iterations(1);
    }
  }
  // The largest mind takes longest to save, so its replies wait longest if
  // any wait.
  const std::size_t largest =
      *std::max_element(context.options.sizes.begin(), context.options.sizes.end());
  for (const SaveRun kind :
       {SaveRun::kPlain, SaveRun::kJournal, SaveRun::kStandIn, SaveRun::kForget}) {
    Register(std::string("reply_during_save/") + NameOf(kind), largest,
             [&context, kind](benchmark::State& state, std::size_t n) {
               RepliesDuringSave(state, context, n, kind);
             })
        ->Iterations(1);
  }
  for (std::size_t pairs : context.options.sizes) {
    Register("idle_conversations", pairs, [&context](benchmark::State& state, std::size_t n) {
      IdleMemory(state, context, n);
    })->Iterations(1);
  }
}

}  // namespace chatmind::bench
