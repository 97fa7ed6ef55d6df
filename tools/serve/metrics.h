#ifndef CHATMIND_TOOLS_SERVE_METRICS_H_
#define CHATMIND_TOOLS_SERVE_METRICS_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "chatmind/reply_explanation.hpp"

namespace chatmind::serve {

// What the server counts, for GET /metrics. Every function may be called
// from any thread; each figure is an atomic of its own, so a scrape may see
// one reply counted in one figure and not yet in another.
class Metrics {
 public:
  // The upper bounds of the reply-latency histogram's buckets, in seconds.
  static constexpr std::array<double, 12> kLatencyBuckets = {5e-6, 1e-5, 2.5e-5, 5e-5, 1e-4, 2.5e-4,
                                                             5e-4, 1e-3, 2.5e-3, 1e-2, 1e-1, 1.0};

  // One reply with `outcome`, which the engine gave in `took`.
  void CountReply(const ReplyOutcome& outcome, std::chrono::nanoseconds took);
  // The journal went from working to failing.
  void CountJournalError();
  void SetLastSaveDuration(std::chrono::nanoseconds took);
  // A replica's view of Redis, which the metrics then show: whether it
  // answers, and how far this replica is behind the stream.
  void SetReplica(bool redis_up, double behind_seconds);
  double BehindSeconds() const;

  // Everything in the Prometheus text format, with `open_conversations`.
  std::string Text(std::size_t open_conversations) const;

 private:
  std::array<std::atomic<std::uint64_t>, kReplySourceCount> replies_{};
  // Cumulative counts are computed when scraped; each bucket counts its own.
  std::array<std::atomic<std::uint64_t>, kLatencyBuckets.size() + 1> latency_{};
  std::atomic<std::uint64_t> latency_sum_ns_{0};
  std::atomic<std::uint64_t> learned_pairs_{0};
  std::atomic<std::uint64_t> held_pairs_{0};
  std::atomic<std::uint64_t> journal_errors_{0};
  std::atomic<std::uint64_t> last_save_ns_{0};
  std::atomic<bool> replica_{false};
  std::atomic<bool> redis_up_{false};
  std::atomic<double> behind_seconds_{0};
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_METRICS_H_
