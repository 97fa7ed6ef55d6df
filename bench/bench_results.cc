/*
 * Formats the figures gathered in BenchResults into the plain-text tables printed at the end of a
 * run. PrintTable walks by_size_ in ascending order of pairs for the latency table, then calls the
 * load, conversation, save and journal tables in turn, and each of those prints its header only
 * when some size has figures for it. Unmeasured figures are std::optional and print as a dash
 * through Cell. The count PrintTable returns adds the engine-against-reference and
 * engine-against-conversation mismatches.
 */
#include "bench_results.h"

#include <set>
#include <string>

#include "engine_benchmarks.h"

namespace chatmind::bench {
namespace {

// An unmeasured value prints as "-", anything else through the printf format; with the default,
// 12.345 gives "12.3", and text longer than the 32-byte buffer is cut short.
std::string Cell(std::optional<double> value, const char* format = "%.1f") {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

struct Latency {
  std::optional<double> p50, p99, lines;
};

// The median and 99th percentile in microseconds and the number of lines timed; no run gives three
// empty cells.
Latency LatencyOf(const std::optional<ReplyRun>& run) {
  if (!run) return {};
  return {Percentile(run->micros, 0.5), Percentile(run->micros, 0.99),
          static_cast<double>(run->micros.size())};
}

struct IdleMemory {
  std::optional<double> bytes_per_conversation, state_bytes, mind_mib;
  // What kIdleConversations add to the mind, in percent.
  std::optional<double> share_of_mind;
};

// share_of_mind is bytes per conversation times kIdleConversations over the mind's bytes, in
// percent: were kIdleConversations 1000, 500 bytes each over a 50,000,000-byte mind gives 500000 /
// 50000000 * 100 = 1%.
IdleMemory IdleMemoryOf(const std::optional<ConversationMemory>& memory) {
  if (!memory) return {};
  return {memory->bytes_per_conversation, memory->state_bytes, memory->mind_bytes / (1024 * 1024),
          memory->bytes_per_conversation * static_cast<double>(kIdleConversations) /
              memory->mind_bytes * 100};
}

}  // namespace

std::size_t BenchResults::PrintTable(std::FILE* out) const {
  // Sums the mismatches of every table, so that any differing reply makes main exit with status 1.
  std::size_t all_differing = 0;
  std::fprintf(out, "\n%9s %8s | %9s %9s %5s | %9s %9s %5s | %8s\n", "pairs", "file MB", "p50 us",
               "p99 us", "lines", "ref p50", "ref p99", "lines", "speedup");
  for (const auto& [pairs, results] : by_size_) {
    const Latency engine = LatencyOf(results.engine);
    const Latency reference = LatencyOf(results.reference);
    std::optional<double> speedup;
    // Speedup and the mismatch count need both runs, so a size with either run missing shows a
    // dash and adds no mismatches.
    if (results.engine && results.reference) speedup = Speedup(*results.engine, *results.reference);
    std::fprintf(out, "%9zu %8s | %9s %9s %5s | %9s %9s %5s | %8s\n", pairs,
                 Cell(static_cast<double>(results.file_bytes) / 1e6).c_str(),
                 Cell(engine.p50).c_str(), Cell(engine.p99).c_str(),
                 Cell(engine.lines, "%.0f").c_str(), Cell(reference.p50).c_str(),
                 Cell(reference.p99).c_str(), Cell(reference.lines, "%.0f").c_str(),
                 Cell(speedup, "%.2fx").c_str());
    if (results.engine && results.reference) {
      // A warning row appears only for a nonzero count, under the blank pairs column.
      if (const std::size_t differ = Mismatches(*results.engine, *results.reference)) {
        std::fprintf(out, "%9s WARNING: %zu replies differ from the reference engine's\n", "",
                     differ);
        all_differing += differ;
      }
    }
  }
  // The order of the sections in the output; only the conversation table adds mismatches, as the
  // load, save and journal tables return nothing.
  PrintLoadTable(out);
  all_differing += PrintConversationTable(out);
  PrintSaveTable(out);
  PrintJournalTable(out);
  return all_differing;
}

void BenchResults::PrintLoadTable(std::FILE* out) const {
  bool any = false;
  for (const auto& [pairs, results] : by_size_) {
    // The table is skipped unless some size has a load, a save rate or a resident figure; peak and
    // wc figures alone do not print it.
    any = any || !results.loads.empty() || results.save.mb_per_s || results.resident_mib;
  }
  if (!any) return;
  std::fprintf(out,
               "\nLoads and saves: MB/s, and time over that of `wc -l` on the same file from "
               "the page cache\n(the best of a few runs); memory of a loaded mind above an "
               "empty engine's, once loaded and at its peak,\nand over the file's size\n"
               "%9s %7s |",
               "pairs", "wc ms");
  // One pair of columns per entry of kLoadThreads, in its order, so that the header and the rows
  // line up.
  for (const std::size_t threads : kLoadThreads) {
    std::fprintf(out, " %9s %6s |", ("load " + std::to_string(threads) + "t").c_str(), "x wc");
  }
  std::fprintf(out, " %8s %6s | %8s %6s | %8s %6s\n", "save", "x wc", "RSS MiB", "/file",
               "peak MiB", "/file");
  for (const auto& [pairs, results] : by_size_) {
    std::optional<double> wc_ms;
    // Stored in seconds, shown in milliseconds: 0.0123 s prints 12.3.
    if (results.wc_seconds) wc_ms = *results.wc_seconds * 1e3;
    std::fprintf(out, "%9zu %7s |", pairs, Cell(wc_ms).c_str());
    for (const std::size_t threads : kLoadThreads) {
      const auto found = results.loads.find(threads);
      // A thread count with no load at this size prints two dashes instead of shifting the
      // columns.
      const bool measured = found != results.loads.end();
      std::fprintf(out, " %9s %6s |",
                   Cell(measured ? found->second.mb_per_s : std::nullopt).c_str(),
                   Cell(measured ? found->second.floor_ratio : std::nullopt, "%.1f").c_str());
    }
    std::fprintf(out, " %8s %6s | %8s %6s | %8s %6s\n", Cell(results.save.mb_per_s).c_str(),
                 Cell(results.save.floor_ratio, "%.1f").c_str(), Cell(results.resident_mib).c_str(),
                 Cell(results.resident_file_ratio, "%.2f").c_str(), Cell(results.peak_mib).c_str(),
                 Cell(results.peak_file_ratio, "%.2f").c_str());
  }
}

std::size_t BenchResults::PrintConversationTable(std::FILE* out) const {
  // Thread counts are gathered across all sizes into a sorted set, so every row has the same
  // columns even where a size lacks a count.
  std::set<std::size_t> thread_counts;
  bool any = false;
  for (const auto& [pairs, results] : by_size_) {
    any =
        any || results.conversation || !results.replies_per_s.empty() || results.idle_conversations;
    for (const auto& [threads, rate] : results.replies_per_s) thread_counts.insert(threads);
  }
  if (!any) return 0;
  std::fprintf(out,
               "\nConversations of one mind: one conversation's latency and its median against "
               "the engine's;\nreplies/s of 1000 conversations by threads; heap per idle "
               "conversation and what %zu add to the mind\n%9s | %9s %9s %9s |",
               kIdleConversations, "pairs", "p50 us", "p99 us", "vs engine");
  for (std::size_t threads : thread_counts) {
    std::fprintf(out, " %9s", (std::to_string(threads) + " thr/s").c_str());
  }
  for (std::size_t threads : thread_counts) {
    // The ratio columns leave out 1 thread, which would only compare it with itself.
    if (threads > 1) std::fprintf(out, " %6s", (std::to_string(threads) + "/1").c_str());
  }
  std::fprintf(out, " | %8s %8s %8s %8s\n", "B/conv", "state B", "mind MiB", "10k/mind");
  std::size_t all_differing = 0;
  for (const auto& [pairs, results] : by_size_) {
    const Latency conversation = LatencyOf(results.conversation);
    std::optional<double> versus;
    if (results.engine && results.conversation) {
      // Speedup minus 1 as a percent: a Speedup of 1.05 prints +5.0%.
      versus = (Speedup(*results.engine, *results.conversation) - 1) * 100;
    }
    std::fprintf(out, "%9zu | %9s %9s %9s |", pairs, Cell(conversation.p50).c_str(),
                 Cell(conversation.p99).c_str(), Cell(versus, "%+.1f%%").c_str());
    const auto rate = [&results](std::size_t threads) -> std::optional<double> {
      const auto found = results.replies_per_s.find(threads);
      if (found == results.replies_per_s.end()) return std::nullopt;
      return found->second;
    };
    for (std::size_t threads : thread_counts) {
      std::fprintf(out, " %9s", Cell(rate(threads), "%.0f").c_str());
    }
    for (std::size_t threads : thread_counts) {
      if (threads == 1) continue;
      std::optional<double> ratio;
      // A ratio needs both this count and the 1-thread count measured at this size; 1800 over 1000
      // replies/s prints 1.80x.
      if (rate(threads) && rate(1)) ratio = *rate(threads) / *rate(1);
      std::fprintf(out, " %6s", Cell(ratio, "%.2fx").c_str());
    }
    const IdleMemory idle = IdleMemoryOf(results.idle_conversations);
    std::fprintf(out, " | %8s %8s %8s %8s\n", Cell(idle.bytes_per_conversation, "%.0f").c_str(),
                 Cell(idle.state_bytes, "%.0f").c_str(), Cell(idle.mind_mib).c_str(),
                 Cell(idle.share_of_mind, "%.2f%%").c_str());
    if (results.engine && results.conversation) {
      // These mismatches compare one conversation with the engine's replies and join PrintTable's
      // count.
      if (const std::size_t differ = Mismatches(*results.engine, *results.conversation)) {
        std::fprintf(out, "%9s WARNING: %zu replies differ from the engine's\n", "", differ);
        all_differing += differ;
      }
    }
  }
  return all_differing;
}

void BenchResults::PrintSaveTable(std::FILE* out) const {
  bool header = false;
  for (const auto& [pairs, results] : by_size_) {
    // Rows come by size, then by mind name in map order; the header shows only the thread count of
    // the first run it meets.
    for (const auto& [mind, run] : results.during_save) {
      if (!header) {
        std::fprintf(out,
                     "\nReplies while the mind saves, or forgets a pair (forget), threads "
                     "replying: %zu; own max: the slowest reply that no other thread took the "
                     "processor from\n%9s %-7s | %6s %6s | "
                     "%-44s | %-35s\n%9s %-7s | %6s %6s | %8s %8s %8s %8s %8s | %8s %8s %8s %8s\n",
                     run.threads, "", "", "", "", "during a step", "between steps", "pairs", "mind",
                     "steps", "step s", "p50 us", "p99 us", "max us", "own max", "replies",
                     "p50 us", "p99 us", "max us", "replies");
        header = true;
      }
      // One fixed-width string of p50, p99 and max of the reply times, then the slowest of `own`
      // when it is given, then the count of replies.
      const auto cells = [](const std::vector<double>& micros, const std::vector<double>* own) {
        std::string text;
        char cell[16];
        const auto add = [&](double value, const char* format) {
          std::snprintf(cell, sizeof cell, format, value);
          text += cell;
        };
        // An empty list prints zeros instead of passing nothing to Percentile.
        const bool none = micros.empty();
        add(none ? 0 : Percentile(micros, 0.5), "%8.1f");
        add(none ? 0 : Percentile(micros, 0.99), " %8.1f");
        add(none ? 0 : Percentile(micros, 1), " %8.1f");
        if (own) add(own->empty() ? 0 : Percentile(*own, 1), " %8.1f");
        add(static_cast<double>(micros.size()), " %8.0f");
        return text;
      };
      // The steps column is how many saves or forgets were timed, and step s is their median in
      // seconds.
      std::fprintf(out, "%9zu %-7s | %6zu %6.2f | %s | %s\n", pairs, mind.c_str(),
                   run.save_seconds.size(), Percentile(run.save_seconds, 0.5),
                   cells(run.during_micros, &run.during_unpreempted_micros).c_str(),
                   cells(run.between_micros, nullptr).c_str());
    }
  }
}

void BenchResults::PrintJournalTable(std::FILE* out) const {
  bool header = false;
  for (const auto& [pairs, results] : by_size_) {
    if (results.journaled.empty()) continue;
    if (!header) {
      std::fprintf(out,
                   "\nOne conversation, with a journal by sync policy\n%9s | %-10s | %9s %9s "
                   "%9s | %5s\n",
                   "pairs", "journal", "p50 us", "p99 us", "p50 +us", "lines");
      header = true;
    }
    // The row without a journal reuses the one-conversation run, and each policy row reports its
    // p50 above it: 14.20 against 12.00 prints +2.20.
    const Latency none = LatencyOf(results.conversation);
    std::fprintf(out, "%9zu | %-10s | %9s %9s %9s | %5s\n", pairs, "none", Cell(none.p50).c_str(),
                 Cell(none.p99).c_str(), "", Cell(none.lines, "%.0f").c_str());
    for (const auto& [policy, run] : results.journaled) {
      const Latency journaled = LatencyOf(run);
      std::optional<double> added;
      if (none.p50 && journaled.p50) added = *journaled.p50 - *none.p50;
      std::fprintf(out, "%9s | %-10s | %9s %9s %9s | %5s\n", "", policy.c_str(),
                   Cell(journaled.p50).c_str(), Cell(journaled.p99).c_str(),
                   Cell(added, "%+.2f").c_str(), Cell(journaled.lines, "%.0f").c_str());
    }
  }
}

}  // namespace chatmind::bench
