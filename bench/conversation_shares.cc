/*
 * Splits a vector of conversations among threads. Each ConversationShare walks its own
 * conversations by a stride of the thread count and keeps, for each conversation, the index of its
 * next line in the mix.
 */
#include "conversation_shares.h"

namespace chatmind::bench {

std::vector<Conversation> OpenConversations(Mind& mind, std::size_t count) {
  std::vector<Conversation> conversations;
  conversations.reserve(count);
  for (std::size_t i = 0; i < count; ++i) conversations.emplace_back(mind);
  return conversations;
}

ConversationShare::ConversationShare(std::vector<Conversation>& conversations,
                                     const std::vector<BenchLine>& lines, std::size_t thread,
                                     std::size_t threads)
    : conversations_(conversations),
      lines_(lines),
      first_(thread),
      step_(threads),
      conversation_(thread),
      next_line_(conversations.size()) {
  for (std::size_t i = 0; i < next_line_.size(); ++i) {
    next_line_[i] = i * lines.size() / next_line_.size();
  }
}

std::string ConversationShare::ReplyNext() {
  std::size_t& line = next_line_[conversation_];
  std::string reply = conversations_[conversation_].Reply(lines_[line].text);
  if (++line == lines_.size()) line = 0;
  conversation_ += step_;
  // Past the end, the walk returns to the thread's first conversation: thread 1 of 4 over 10
  // conversations visits 1, 5, 9, then 1 again.
  if (conversation_ >= conversations_.size()) conversation_ = first_;
  return reply;
}

}  // namespace chatmind::bench
