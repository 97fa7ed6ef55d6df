/*
 * Writes and reads the mix as plain text, one text per line, so the same lines can be answered in
 * another process.
 */
#include "line_file.h"

#include <fstream>
#include <stdexcept>

namespace chatmind::bench {

void WriteLineFile(const std::vector<BenchLine>& lines, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const BenchLine& line : lines) {
    // A text holding a line break would read back as two lines and shift every later line.
    if (line.text.find('\n') != std::string::npos) {
      throw std::runtime_error("a line of the mix holds a line break");
    }
    out << line.text << '\n';
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> ReadLineFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  // getline drops the LF. A missing or unreadable file yields no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace chatmind::bench
