#ifndef CHATMIND_BENCH_CONVERSATION_REPLIER_H_
#define CHATMIND_BENCH_CONVERSATION_REPLIER_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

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

// A ConversationReplier whose mind keeps a journal, at `journal`, which
// starts empty.
class JournaledReplier {
 public:
  JournaledReplier(JournalSync sync, std::string journal) : journal_(std::move(journal)) {
    options_.sync = sync;
    options_.path = journal_;
  }
  ~JournaledReplier() { std::filesystem::remove(journal_); }
  JournaledReplier(const JournaledReplier&) = delete;
  JournaledReplier& operator=(const JournaledReplier&) = delete;

  bool LoadMind(std::string_view path) {
    std::filesystem::remove(journal_);
    return mind_.Open(path, options_).ok();
  }
  std::string GetReplyTo(std::string_view text) { return conversation_.Reply(text); }

 private:
  std::string journal_;
  JournalOptions options_;
  Mind mind_;
  Conversation conversation_{mind_};
};

}  // namespace chatmind::bench

#endif  // CHATMIND_BENCH_CONVERSATION_REPLIER_H_
