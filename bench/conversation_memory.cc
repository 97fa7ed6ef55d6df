/*
 * Measures what idle conversations cost on the heap. ProbeConversationMemory reruns this program
 * with the probe flag and parses the one line that RunConversationMemoryProbe prints. The probe
 * reads heap in use four times: before loading the mind, after loading it, after opening and
 * warming every conversation, and after closing them all. It derives each figure from differences
 * of those readings, so both functions must agree on the order: mind bytes, bytes per
 * conversation, state bytes.
 */
#include "conversation_memory.h"

#include <malloc.h>

#include <cstdio>
#include <new>
#include <sstream>

#include "chatmind/mind.hpp"
#include "child_process.h"
#include "conversation_shares.h"
#include "line_file.h"

namespace chatmind::bench {
namespace {

double HeapInUse() {
  // uordblks counts bytes in blocks handed out from the heap, hblkhd bytes in blocks mapped on
  // their own, so the sum also covers large allocations.
  const struct mallinfo2 heap = ::mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

}  // namespace

std::optional<ConversationMemory> ProbeConversationMemory(const std::string& mind_path,
                                                          const std::string& lines_path) {
  const std::optional<std::string> output =
      RunThisProgram({kConversationMemoryProbeFlag, mind_path, lines_path});
  if (!output) return std::nullopt;
  ConversationMemory memory;
  std::istringstream figures(*output);
  // A figure that is missing or not a number fails the whole probe, so a partial result never
  // reaches the caller.
  if (!(figures >> memory.mind_bytes >> memory.bytes_per_conversation >> memory.state_bytes)) {
    return std::nullopt;
  }
  return memory;
}

int RunConversationMemoryProbe(const char* mind_path, const char* lines_path) {
  const std::vector<std::string> lines = ReadLineFile(lines_path);
  // An empty mix would make the modulo below divide by zero, so the probe fails first.
  if (lines.empty()) return 1;
  try {
    const double empty = HeapInUse();
    Mind mind;
    if (!mind.Load(mind_path)) return 1;
    const double loaded = HeapInUse();
    std::vector<Conversation> open = OpenConversations(mind, kIdleConversations);
    std::size_t next_line = 0;
    for (Conversation& conversation : open) {
      for (std::size_t i = 0; i < kLinesPerIdleConversation; ++i) {
        conversation.Reply(lines[next_line]);
        // Lines wrap round the mix: with 1,000 lines, 10,000 conversations of 3 lines each run
        // through it 30 times.
        next_line = (next_line + 1) % lines.size();
      }
    }
    const double with_conversations = HeapInUse();
    double state_bytes = 0;
    for (const Conversation& conversation : open) {
      state_bytes += static_cast<double>(conversation.State().size());
    }
    // Swapping with an empty vector frees the buffer as well as the elements, so the drop to
    // `closed` includes each conversation's slot in the vector.
    std::vector<Conversation>().swap(open);
    const double closed = HeapInUse();
    const auto count = static_cast<double>(kIdleConversations);
    std::printf("%.0f %.1f %.1f\n", loaded - empty, (with_conversations - closed) / count,
                state_bytes / count);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

}  // namespace chatmind::bench
