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
      line_(thread * lines.size() / threads) {}

std::string ConversationShare::ReplyNext() {
  std::string reply = conversations_[conversation_].Reply(lines_[line_].text);
  conversation_ += step_;
  if (conversation_ >= conversations_.size()) conversation_ = first_;
  if (++line_ == lines_.size()) line_ = 0;
  return reply;
}

}  // namespace chatmind::bench
