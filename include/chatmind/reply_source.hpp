#ifndef CHATMIND_REPLY_SOURCE_HPP_
#define CHATMIND_REPLY_SOURCE_HPP_

#include <array>
#include <cstddef>
#include <string_view>

#include "chatmind/reply_sources.h"

namespace chatmind {

// What decided a reply: a strategy, the fallback, or nothing at all. The
// rows of chatmind/reply_sources.h, in their order.
enum class ReplySource {
#define CHATMIND_REPLY_SOURCE_ENUMERATOR(c_name, cpp_name, api_name, summary, bare) k##cpp_name,
  CHATMIND_REPLY_SOURCES(CHATMIND_REPLY_SOURCE_ENUMERATOR)
#undef CHATMIND_REPLY_SOURCE_ENUMERATOR
};

// One row of the table.
struct ReplySourceInfo {
  ReplySource source;
  // The stable name of the HTTP API, its metrics and the bindings.
  std::string_view name;
  // The summary's wording, and its wording without words where it differs
  // (see chatmind/reply_sources.h); Summarize fills them in.
  std::string_view summary;
  std::string_view summary_without_words;
};

// Every source, in the order of the enumeration.
inline constexpr ReplySourceInfo kReplySources[] = {
#define CHATMIND_REPLY_SOURCE_ROW(c_name, cpp_name, api_name, summary, bare) \
  {ReplySource::k##cpp_name, api_name, summary, bare},
    CHATMIND_REPLY_SOURCES(CHATMIND_REPLY_SOURCE_ROW)
#undef CHATMIND_REPLY_SOURCE_ROW
};

inline constexpr std::size_t kReplySourceCount = std::size(kReplySources);

// The row of `source`.
constexpr const ReplySourceInfo& InfoOf(ReplySource source) {
  return kReplySources[static_cast<std::size_t>(source)];
}

// The stable name of `source`: "exact_phrase", "fallback" and so on.
constexpr std::string_view NameOf(ReplySource source) { return InfoOf(source).name; }

}  // namespace chatmind

#endif  // CHATMIND_REPLY_SOURCE_HPP_
