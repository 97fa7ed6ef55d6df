#ifndef CHATMIND_BENCH_CONVERSATION_MEMORY_H_
#define CHATMIND_BENCH_CONVERSATION_MEMORY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mind_generator.h"

namespace chatmind::bench {

// The flag that makes the benchmark program a probe of idle conversations:
// the next two arguments name a mind file and a file of lines, one a line.
inline constexpr const char* kConversationMemoryProbeFlag = "--conversation-memory-probe";

// The probe opens this many conversations over the mind, and each answers
// this many lines, so that it holds a short history.
inline constexpr std::size_t kIdleConversations = 10000;
inline constexpr std::size_t kLinesPerIdleConversation = 3;

// Heap in use, in bytes, as malloc counts it (each block with its
// overhead): unlike resident memory, it neither lags behind frees nor
// counts pages the allocator keeps.
struct ConversationMemory {
  double mind_bytes = 0;  // the loaded mind's
  // Each idle conversation's, its history and its place in the host's
  // vector included: what closing the conversations gives back. Pairs they
  // taught the mind stay in the mind, so do not count.
  double bytes_per_conversation = 0;
  // The average size of a conversation's State(): its history's bytes.
  double state_bytes = 0;
};

// Runs the probe in a fresh process of this program, so that the heap
// holds nothing else. Empty when the probe fails.
std::optional<ConversationMemory> ProbeConversationMemory(const std::string& mind_path,
                                                          const std::string& lines_path);

// The probe's side: returns the process's exit code.
int RunConversationMemoryProbe(const char* mind_path, const char* lines_path);

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_CONVERSATION_MEMORY_H_
