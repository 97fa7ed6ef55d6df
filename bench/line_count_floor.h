#ifndef CHATMIND_BENCH_LINE_COUNT_FLOOR_H_
#define CHATMIND_BENCH_LINE_COUNT_FLOOR_H_

#include <optional>
#include <string>

namespace chatmind::bench {

// The floor that loads and saves are held against: the seconds `wc -l`
// takes to read the file at `path` once and find its line ends, from the
// page cache, as a child process; the best of a few runs. Empty when wc
// could not run.
std::optional<double> LineCountSeconds(const std::string& path);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_LINE_COUNT_FLOOR_H_
