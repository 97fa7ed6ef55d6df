// Any bytes as a parked conversation: decoding must refuse what is no state
// and read back exactly what a state holds; and any history must come back
// from its bytes as it was, whole or grown by what it added.
//
// Input: the bytes to decode; the same bytes, cut at each NUL, are also the
// replies of a history to encode.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "reply/conversation_state.h"
#include "reply/reply_history.h"

namespace chatmind::fuzz {
namespace {

constexpr std::size_t kMaxInputSize = 1 << 12;

void CheckDecoding(std::string_view bytes) {
  ReplyHistory history;
  history.Add("before");
  const Status decoded = DecodeConversationState(bytes, history);
  if (!decoded.ok()) {
    Check(history.size() == 1 && history.LastReply() == "before",
          "bytes that are no state change nothing");
    Check(decoded.code() == Status::Code::kCorruption, "bytes that are no state are corrupt");
    return;
  }
  // Bytes of one whole state come back exactly; any later bytes only add.
  const std::string whole = EncodeConversationState(history);
  Check(bytes.size() >= whole.size(), "a state is no shorter than its history's");
  if (bytes.size() == whole.size()) Check(whole == bytes, "a state is read back exactly");
  const std::vector<std::string_view> replies = history.Replies();
  Check(replies.empty() || history.LastReply() == replies.back(),
        "the last reply is the history's last");
  for (std::string_view reply : replies) Check(!reply.empty(), "no reply is empty");
}

void CheckRoundTrip(std::string_view bytes) {
  ReplyHistory history;
  std::vector<std::string_view> expected;
  // The state of the history's first half, grown by what the rest added.
  std::string grown;
  std::size_t half = 0;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    const std::string_view reply = bytes.substr(start, end - start);
    if (!reply.empty() && !history.Contains(reply)) {
      history.Add(reply);
      expected.push_back(reply);
    }
    if (grown.empty() && 2 * end >= bytes.size()) {
      grown = EncodeConversationState(history);
      half = history.size();
    }
    start = end + 1;
  }
  ReplyHistory restored;
  Check(DecodeConversationState(EncodeConversationState(history), restored).ok(),
        "a history's bytes are a state");
  Check(restored.Replies() == expected, "a history comes back in its order");
  grown += EncodeConversationStateSince(history, half);
  ReplyHistory continued;
  Check(DecodeConversationState(grown, continued).ok() && continued.Replies() == expected,
        "a state grown by what was added since comes back as the history");
}

}  // namespace
}  // namespace chatmind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > chatmind::fuzz::kMaxInputSize) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  chatmind::fuzz::CheckDecoding(bytes);
  chatmind::fuzz::CheckRoundTrip(bytes);
  return 0;
}
