#ifndef CHATMIND_BENCH_CONVERSATION_SHARES_H_
#define CHATMIND_BENCH_CONVERSATION_SHARES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "chatmind/mind.hpp"
#include "mind_generator.h"

namespace chatmind::bench {

// `count` new conversations over `mind`.
std::vector<Conversation> OpenConversations(Mind& mind, std::size_t count);

// One thread's share of conversations that several threads answer through:
// of `threads` threads, thread `thread` owns every conversation whose index
// is `thread` modulo `threads`, so that each is used by one thread only. It
// takes its conversations in turn. Each conversation answers the lines of
// the mix in order, as a user would, starting at a point of its own spread
// over the mix, so that the conversations do not all say the same.
class ConversationShare {
 public:
  // `thread` < `threads` <= conversations.size(); both vectors outlive this.
  ConversationShare(std::vector<Conversation>& conversations, const std::vector<BenchLine>& lines,
                    std::size_t thread, std::size_t threads);

  // Answers the next line through the next conversation of the share.
  std::string ReplyNext();

 private:
  std::vector<Conversation>& conversations_;
  const std::vector<BenchLine>& lines_;
  std::size_t first_;
  std::size_t step_;
  std::size_t conversation_;
  // Each conversation's next line, by index of conversation.
  std::vector<std::size_t> next_line_;
};

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_CONVERSATION_SHARES_H_
