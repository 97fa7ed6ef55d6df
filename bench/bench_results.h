#ifndef CHATMIND_BENCH_BENCH_RESULTS_H_
#define CHATMIND_BENCH_BENCH_RESULTS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "conversation_memory.h"
#include "replies_during_save.h"
#include "reply_timing.h"

namespace chatmind::bench {

// Throughput of loads or saves: MB/s, and the time taken over that of
// `wc -l` on the same file.
struct FileRun {
  std::optional<double> mb_per_s;
  std::optional<double> floor_ratio;
};

// What the benchmarks measured on one mind.
struct SizeResults {
  std::uint64_t file_bytes = 0;
  std::optional<ReplyRun> engine;
  std::optional<ReplyRun> conversation;  // one chatmind::Conversation
  // Of 1,000 conversations of one mind, by number of threads.
  std::map<std::size_t, double> replies_per_s;
  std::optional<ConversationMemory> idle_conversations;
  // By mind: "plain", "journal" (saved to its own file, which starts the
  // journal afresh), or "stand-in" (plain, with threads that spin instead
  // of replying).
  std::map<std::string, SaveLatencyRun> during_save;
  // One conversation over a mind with a journal, by sync policy.
  std::map<std::string, ReplyRun> journaled;
  std::optional<ReplyRun> reference;
  // The best of a few runs of `wc -l` on the file, in seconds.
  std::optional<double> wc_seconds;
  // By number of threads.
  std::map<std::size_t, FileRun> loads;
  FileRun save;
  std::optional<double> peak_mib;             // above an empty engine's process
  std::optional<double> peak_file_ratio;      // peak_mib over the file's size
  std::optional<double> resident_mib;         // once loaded, above an empty engine's
  std::optional<double> resident_file_ratio;  // resident_mib over the file's size
};

// The figures of a run, by mind size, for the table at its end.
class BenchResults {
 public:
  SizeResults& For(std::size_t pairs) { return by_size_[pairs]; }

  // One row per mind: latencies in microseconds, throughput in MB/s
  // (10^6 bytes), memory in MiB; then, where they were measured, tables of
  // the conversations and of replies during saves. Returns how many replies of the shipped engine
  // differed from the reference engine's, which voids its figures, and how many of one conversation
  // differed from the engine's.
  std::size_t PrintTable(std::FILE* out) const;

 private:
  std::size_t PrintConversationTable(std::FILE* out) const;
  void PrintLoadTable(std::FILE* out) const;
  void PrintSaveTable(std::FILE* out) const;
  void PrintJournalTable(std::FILE* out) const;

  std::map<std::size_t, SizeResults> by_size_;
};

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_BENCH_RESULTS_H_
