#ifndef CHATMIND_BENCH_CONVERSATION_REPLIER_H_
#define CHATMIND_BENCH_CONVERSATION_REPLIER_H_

#include <string>
#include <string_view>

#include "chatmind/mind.hpp"

namespace chatmind::bench {

// One chatmind::Conversation over a mind of its own, learning as the
// default options say, in the shape of an engine: the reply benchmark times
// it exactly as it times chatmind::Engine, so that their figures compare.
class ConversationReplier {
 public:
  bool LoadMind(std::string_view path) { return mind_.Load(path).ok(); }
  std::string GetReplyTo(std::string_view text) { return conversation_.Reply(text); }

 private:
  Mind mind_;
  Conversation conversation_{mind_};
};

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_CONVERSATION_REPLIER_H_
