/*
 * Measures the resident memory of loading a mind in a child process. ProbeMemory reruns this
 * program with kMemoryProbeFlag and parses two numbers. RunMemoryProbe prints them after the load,
 * reading them from the kernel's /proc/self/status.
 */
#include "memory_probe.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "chatmind/engine.hpp"
#include "child_process.h"

namespace chatmind::bench {
namespace {

// A field of /proc/self/status in KiB: VmHWM is the peak resident set
// size, VmRSS the present one.
std::optional<std::uint64_t> OwnStatusKiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value follows the field name, as in "VmHWM:   123456 kB". stoull skips the spaces and
    // stops at " kB".
    if (line.starts_with(field)) return std::stoull(line.substr(field.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProbedMemory> ProbeMemory(const std::string& mind_path) {
  const std::optional<std::string> output = RunThisProgram({kMemoryProbeFlag, mind_path});
  unsigned long long peak = 0;
  unsigned long long resident = 0;
  // Any output other than two numbers fails the probe.
  if (!output || std::sscanf(output->c_str(), "%llu %llu", &peak, &resident) != 2) {
    return std::nullopt;
  }
  return ProbedMemory{peak, resident};
}

int RunMemoryProbe(const char* mind_path) {
  Engine engine("");
  // An empty path skips the load and leaves a process with an empty engine, the baseline.
  if (*mind_path && !engine.LoadMind(mind_path)) return 1;
  const std::optional<std::uint64_t> peak = OwnStatusKiB("VmHWM:");
  const std::optional<std::uint64_t> resident = OwnStatusKiB("VmRSS:");
  if (!peak || !resident) return 1;
  std::printf("%llu %llu\n", static_cast<unsigned long long>(*peak),
              static_cast<unsigned long long>(*resident));
  return 0;
}

}  // namespace chatmind::bench
