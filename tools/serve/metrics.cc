/*
 * Counts replies, learned and held pairs, journal errors, save time and a replica's Redis state,
 * each in an atomic of its own, and renders them as Prometheus text when asked. CountReply and the
 * setters only add or store, so callers on any thread never wait on a lock. Text reads each atomic
 * once and builds the cumulative histogram buckets at that moment. The Redis figures appear only
 * after SetReplica has been called at least once.
 */
#include "metrics.h"

#include <algorithm>
#include <cstdio>

namespace chatmind::serve {
namespace {

// Relaxed ordering is enough because each figure stands alone and no reader relies on one figure
// to see another.
constexpr auto kRelaxed = std::memory_order_relaxed;

// %.9g keeps up to nine significant digits and drops trailing zeros, so 0.00025 prints as
// "0.00025" and 1e-5 as "1e-05".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", seconds);
  return text;
}

// Writes the HELP and TYPE lines that the text format expects before a metric's samples.
void Describe(std::string& text, const char* name, const char* type, const char* help) {
  text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void Metrics::CountReply(const ReplyOutcome& outcome, std::chrono::nanoseconds took) {
  replies_[static_cast<std::size_t>(outcome.source)].fetch_add(1, kRelaxed);
  if (outcome.learned) learned_pairs_.fetch_add(1, kRelaxed);
  if (outcome.held) held_pairs_.fetch_add(1, kRelaxed);
  const double seconds = std::chrono::duration<double>(took).count();
  // lower_bound finds the first bound not below the time, so a reply lands in the smallest bucket
  // whose bound it does not exceed: 7 µs goes to index 1 (1e-5), exactly 5 µs to index 0, and
  // anything over 1 s to index 12, the extra last slot.
  const auto bucket = static_cast<std::size_t>(
      std::lower_bound(kLatencyBuckets.begin(), kLatencyBuckets.end(), seconds) -
      kLatencyBuckets.begin());
  latency_[bucket].fetch_add(1, kRelaxed);
  // The sum stays in integer nanoseconds and is turned into seconds only in Text.
  latency_sum_ns_.fetch_add(static_cast<std::uint64_t>(took.count()), kRelaxed);
}

void Metrics::CountJournalError() { journal_errors_.fetch_add(1, kRelaxed); }

void Metrics::SetLastSaveDuration(std::chrono::nanoseconds took) {
  last_save_ns_.store(static_cast<std::uint64_t>(took.count()), kRelaxed);
}

void Metrics::SetReplica(bool redis_up, double behind_seconds) {
  // Once replica_ is set, Text adds the Redis gauges on every later scrape; nothing clears it.
  replica_.store(true, kRelaxed);
  redis_up_.store(redis_up, kRelaxed);
  behind_seconds_.store(behind_seconds, kRelaxed);
}

double Metrics::BehindSeconds() const { return behind_seconds_.load(kRelaxed); }

std::string Metrics::Text(std::size_t open_conversations) const {
  std::string text;
  Describe(text, "chatmind_replies_total", "counter",
           "Replies given, by the strategy that gave them.");
  for (const ReplySourceInfo& source : kReplySources) {
    text += "chatmind_replies_total{strategy=\"" + std::string(source.name) + "\"} " +
            std::to_string(replies_[static_cast<std::size_t>(source.source)].load(kRelaxed)) + "\n";
  }
  Describe(text, "chatmind_reply_duration_seconds", "histogram",
           "Time the engine took to reply, without the network.");
  // Each le bucket shows its own count plus all smaller ones: 3 replies in bucket 0 and 2 in
  // bucket 1 show as 3 at le 5e-06 and 5 at le 1e-05.
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
    cumulative += latency_[i].load(kRelaxed);
    text += "chatmind_reply_duration_seconds_bucket{le=\"" + Seconds(kLatencyBuckets[i]) + "\"} " +
            std::to_string(cumulative) + "\n";
  }
  // Adding the overflow slot makes +Inf and _count both equal the number of replies counted, as
  // the histogram format requires.
  cumulative += latency_.back().load(kRelaxed);
  text += "chatmind_reply_duration_seconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative) +
          "\nchatmind_reply_duration_seconds_sum " +
          Seconds(static_cast<double>(latency_sum_ns_.load(kRelaxed)) * 1e-9) +
          "\nchatmind_reply_duration_seconds_count " + std::to_string(cumulative) + "\n";
  Describe(text, "chatmind_open_conversations", "gauge", "Conversations open now.");
  text += "chatmind_open_conversations " + std::to_string(open_conversations) + "\n";
  Describe(text, "chatmind_learned_pairs_total", "counter", "Phrase pairs learned since start.");
  text += "chatmind_learned_pairs_total " + std::to_string(learned_pairs_.load(kRelaxed)) + "\n";
  Describe(text, "chatmind_held_pairs_total", "counter",
           "Phrase pairs held for review since start (--learning review).");
  text += "chatmind_held_pairs_total " + std::to_string(held_pairs_.load(kRelaxed)) + "\n";
  Describe(text, "chatmind_journal_errors_total", "counter",
           "Times the journal of learned pairs started failing.");
  text += "chatmind_journal_errors_total " + std::to_string(journal_errors_.load(kRelaxed)) + "\n";
  Describe(text, "chatmind_last_save_duration_seconds", "gauge",
           "How long the last save of the mind took; 0 before the first.");
  text += "chatmind_last_save_duration_seconds " +
          Seconds(static_cast<double>(last_save_ns_.load(kRelaxed)) * 1e-9) + "\n";
  if (replica_.load(kRelaxed)) {
    Describe(text, "chatmind_redis_up", "gauge",
             "Whether Redis, which replicas share, answers this replica.");
    text += "chatmind_redis_up " + std::to_string(redis_up_.load(kRelaxed) ? 1 : 0) + "\n";
    Describe(text, "chatmind_stream_behind_seconds", "gauge",
             "How far the last step this replica took is behind the stream's last.");
    text += "chatmind_stream_behind_seconds " + Seconds(behind_seconds_.load(kRelaxed)) + "\n";
  }
  return text;
}

}  // namespace chatmind::serve
