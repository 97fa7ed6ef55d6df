/*
 * Builds the --explain lines from the library's summaries, and adds the learning line only when
 * the reply taught something.
 */
#include "explain.h"

namespace chatmind::tool {

std::string DescribeExplanation(const ReplyExplanation& explanation, const Codec& codec) {
  std::string lines = "explain: " + codec.ToUser(Summarize(explanation)) + "\n";
  if (explanation.learned) {
    lines += "explain: " + codec.ToUser(SummarizeLearning(explanation)) + "\n";
  }
  return lines;
}

}  // namespace chatmind::tool
