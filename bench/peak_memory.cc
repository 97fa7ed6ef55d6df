/*
 * Measures the peak resident memory of a loaded mind in a separate process, so that nothing the
 * benchmark itself allocated counts. ProbePeakKiB reruns this program with the probe flag and the
 * mind's path. The child runs RunPeakMemoryProbe, loads the mind into a fresh engine and prints
 * its own high-water mark in KiB, which the parent parses.
 */
#include "peak_memory.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "chatmind/engine.hpp"
#include "child_process.h"

namespace chatmind::bench {
namespace {

// VmHWM of /proc/self/status: the peak resident set size, in KiB.
std::optional<std::uint64_t> OwnPeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    constexpr std::string_view kField = "VmHWM:";
    // std::stoull skips the spaces after the field name and stops at the unit that follows the
    // number.
    if (line.starts_with(kField)) return std::stoull(line.substr(kField.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> ProbePeakKiB(const std::string& mind_path) {
  const std::optional<std::string> output = RunThisProgram({kPeakMemoryProbeFlag, mind_path});
  // A child that failed or printed nothing yields no measure rather than a parse error.
  if (!output || output->empty()) return std::nullopt;
  return std::stoull(*output);
}

int RunPeakMemoryProbe(const char* mind_path) {
  Engine engine("");
  // An empty path measures an engine without a mind, a baseline to subtract.
  if (*mind_path && !engine.LoadMind(mind_path)) return 1;
  const std::optional<std::uint64_t> peak = OwnPeakKiB();
  if (!peak) return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(*peak));
  return 0;
}

}  // namespace chatmind::bench
