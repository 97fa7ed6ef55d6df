#ifndef CHATMIND_BENCH_MEMORY_PROBE_H_
#define CHATMIND_BENCH_MEMORY_PROBE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace chatmind::bench {

// The flag that makes the benchmark program a probe: it loads the mind
// named by the next argument (none when empty) into a fresh engine, prints
// its peak resident memory and its resident memory after the load, in KiB,
// and exits.
inline constexpr const char* kMemoryProbeFlag = "--memory-probe";

struct ProbedMemory {
  std::uint64_t peak_kib = 0;
  std::uint64_t resident_kib = 0;  // once the load has returned
};

// Runs the probe in a new process of this program, so that nothing the
// benchmarks hold counts. Empty when the probe fails.
std::optional<ProbedMemory> ProbeMemory(const std::string& mind_path);

// The probe's side: returns the process's exit code.
int RunMemoryProbe(const char* mind_path);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_MEMORY_PROBE_H_
