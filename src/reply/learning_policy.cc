#include "reply/learning_policy.h"

#include "text/words.h"

namespace chatmind {

LearningPolicy::LearningPolicy(Learning learning, const std::vector<std::string>& unlearned_words,
                               std::size_t longest_text)
    : learning_(learning), longest_text_(longest_text) {
  for (const std::string& word : unlearned_words) {
    // An empty word is in no text.
    if (word.empty()) continue;
    std::string lowered = word;
    for (char& c : lowered) c = LowercaseByte(c);
    unlearned_words_.insert(std::move(lowered));
  }
}

bool LearningPolicy::Allows(std::string_view key, std::string_view reply) const {
  return learning_ != Learning::kOff && AllowsText(key) && AllowsText(reply);
}

bool LearningPolicy::AllowsText(std::string_view text) const {
  if (text.size() > longest_text_) return false;
  if (unlearned_words_.empty()) return true;
  // A text's last word counts here even without a separator after it.
  WordScanner scanner(text);
  std::string_view word;
  while (scanner.Next(word)) {
    if (unlearned_words_.contains(word)) return false;
  }
  return !unlearned_words_.contains(scanner.Unfinished());
}

}  // namespace chatmind
