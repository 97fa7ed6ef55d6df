#ifndef CHATMIND_BENCH_LINE_FILE_H_
#define CHATMIND_BENCH_LINE_FILE_H_

#include <string>
#include <vector>

#include "mind_generator.h"

namespace chatmind::bench {

// Writes the texts of `lines` to the file at `path`, one a line (LF), for
// programs that answer them in another process or language. Throws
// std::runtime_error when the file cannot be written or a text holds a line
// break.
void WriteLineFile(const std::vector<BenchLine>& lines, const std::string& path);

// The lines of the file at `path` as WriteLineFile wrote them; empty when it
// cannot be read.
std::vector<std::string> ReadLineFile(const std::string& path);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_LINE_FILE_H_
