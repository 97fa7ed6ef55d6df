#ifndef CHATMIND_REPLY_LEARNING_POLICY_H_
#define CHATMIND_REPLY_LEARNING_POLICY_H_

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "chatmind/options.hpp"
#include "text/text_set.h"

namespace chatmind {

// Which phrase pairs a conversation may teach its mind, to learn or to hold
// for review. By default, every pair.
class LearningPolicy {
 public:
  LearningPolicy() = default;

  // `unlearned_words` keep a pair from being learned when its key or reply
  // holds one of them, compared lowercased as words; so does a key or reply
  // longer than `longest_text` bytes.
  LearningPolicy(Learning learning, const std::vector<std::string>& unlearned_words,
                 std::size_t longest_text);

  bool Allows(std::string_view key, std::string_view reply) const;

 private:
  bool AllowsText(std::string_view text) const;

  Learning learning_ = Learning::kOn;
  TextSet unlearned_words_;
  std::size_t longest_text_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace chatmind

#endif  // CHATMIND_REPLY_LEARNING_POLICY_H_
