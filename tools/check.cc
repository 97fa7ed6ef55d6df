/*
 * Reads a mind file whole as bytes, passes them to CheckMind, and prints each finding as
 * "path:line: message" and each summary line as "path: line", converted for the user's encoding. A
 * directory or a file that cannot be read exits with 2 before any check runs. Otherwise the exit
 * code is 1 when there is any finding and 0 when there is none.
 */
#include "check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <variant>

#include "mind_check.h"

namespace chatmind::tool {
namespace {

// The report is written in UTF-8; a Windows-1251 user gets it converted,
// which always succeeds, since all quoted text came from Windows-1251.
std::string ForUser(Encoding encoding, const std::string& utf8) {
  if (encoding == Encoding::kUtf8) return utf8;
  auto converted = Codec(Encoding::kUtf8).ToEngine(utf8);
  // When the conversion reports Unconvertible, the UTF-8 text is printed unchanged rather than
  // dropped.
  return std::holds_alternative<std::string>(converted) ? std::get<std::string>(converted) : utf8;
}

}  // namespace

int RunCheck(const std::string& path, Encoding encoding) {
  std::error_code error;
  // Any error from the directory test lands in `error` and is not reported; such a path falls
  // through to the open below, which reports it.
  if (std::filesystem::is_directory(path, error)) {
    std::cerr << "chatmind: " << path << ": is a directory, not a mind file\n";
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "chatmind: " << path << ": cannot read: " << std::strerror(errno) << "\n";
    return 2;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    std::cerr << "chatmind: " << path << ": read error\n";
    return 2;
  }
  const CheckReport report = CheckMind(bytes);
  for (const Finding& finding : report.findings) {
    std::cout << ForUser(encoding,
                         path + ":" + std::to_string(finding.line) + ": " + finding.message)
              << "\n";
  }
  for (const std::string& line : report.summary) {
    std::cout << ForUser(encoding, path + ": " + line) << "\n";
  }
  return report.findings.empty() ? 0 : 1;
}

}  // namespace chatmind::tool
