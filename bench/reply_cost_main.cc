// chatmind-reply-cost MIND LINES [ROUNDS]: what a reply through
// chatmind::Conversation costs, the measure that hosts in other languages
// are held to (bench/python_reply.py). In each of ROUNDS rounds (5) a
// freshly loaded mind answers every line of the file LINES in order through
// one conversation. Prints the mean microseconds a reply of the fastest
// round, and a digest of the replies, which are the same in every round.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "chatmind/mind.hpp"
#include "line_file.h"

namespace {

// FNV-1a over each reply and a line feed after it.
std::uint64_t Digest(const std::vector<std::string>& replies) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::string& reply : replies) {
    for (const char byte : reply + '\n') {
      hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    }
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s MIND LINES [ROUNDS]\n", argv[0]);
    return 2;
  }
  try {
    const std::vector<std::string> lines = chatmind::bench::ReadLineFile(argv[2]);
    const int rounds = argc == 4 ? std::stoi(argv[3]) : 5;
    if (lines.empty() || rounds < 1) return 2;
    double fastest = 0;
    std::vector<std::string> replies(lines.size());
    for (int round = 0; round < rounds; ++round) {
      chatmind::Mind mind;
      if (const chatmind::Status loaded = mind.Load(argv[1]); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.message().c_str());
        return 1;
      }
      chatmind::Conversation conversation(mind);
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < lines.size(); ++i) replies[i] = conversation.Reply(lines[i]);
      const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
      if (round == 0 || taken.count() < fastest) fastest = taken.count();
    }
    std::printf("reply_us %.3f\nreplies_digest %016llx\n",
                fastest * 1e6 / static_cast<double>(lines.size()),
                static_cast<unsigned long long>(Digest(replies)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
