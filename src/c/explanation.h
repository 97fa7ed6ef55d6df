#ifndef CHATMIND_C_EXPLANATION_H_
#define CHATMIND_C_EXPLANATION_H_

#include <string>
#include <vector>

#include "chatmind/chatmind_c.h"
#include "chatmind/reply_explanation.hpp"

namespace chatmind::c_interface {

// The texts a chatmind_explanation points to, in the host's encoding.
class ExplanationTexts {
 public:
  // Makes `out` describe `explanation`, its texts in `encoding` and kept
  // here until the next call.
  void Describe(const ReplyExplanation& explanation, chatmind_encoding encoding,
                chatmind_explanation& out);

  // Sets `summary` and `learned` to the sentences that Summarize and
  // SummarizeLearning give of `explanation`, in `encoding`, kept here
  // until the next call.
  void Summarize(const ReplyExplanation& explanation, chatmind_encoding encoding,
                 const char*& summary, const char*& learned);

 private:
  std::string sentence_;
  std::string key_;
  std::string index_entry_;
  std::vector<std::string> words_;
  std::vector<const char*> word_texts_;
  std::string learned_key_;
  std::string learned_reply_;
  std::string summary_;
  std::string learning_summary_;
};

}  // namespace chatmind::c_interface

#endif  // CHATMIND_C_EXPLANATION_H_
