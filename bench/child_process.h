#ifndef CHATMIND_BENCH_CHILD_PROCESS_H_
#define CHATMIND_BENCH_CHILD_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

namespace chatmind::bench {

// Runs this program again, in a new process, with `arguments`, so that a
// measurement starts from a fresh heap and nothing the benchmarks hold
// counts. Returns what it printed, or nothing when it could not run or
// exited with a status other than 0.
std::optional<std::string> RunThisProgram(const std::vector<std::string>& arguments);

// Runs `command` (a program found on PATH, then its arguments) in a new
// process, its output thrown away, and returns the seconds from its start
// to its end; nothing when it could not run or exited with a status other
// than 0.
std::optional<double> SecondsOfCommand(const std::vector<std::string>& command);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_CHILD_PROCESS_H_
