#include "line_count_floor.h"

#include <algorithm>

#include "child_process.h"

namespace chatmind::bench {
namespace {

// The first run brings the file into the page cache if it was not.
constexpr int kRuns = 7;

}  // namespace

std::optional<double> LineCountSeconds(const std::string& path) {
  std::optional<double> best;
  for (int run = 0; run < kRuns; ++run) {
    const std::optional<double> seconds = SecondsOfCommand({"wc", "-l", path});
    if (!seconds) return std::nullopt;
    best = std::min(best.value_or(*seconds), *seconds);
  }
  return best;
}

}  // namespace chatmind::bench
