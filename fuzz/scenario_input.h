#ifndef CHATMIND_FUZZ_SCENARIO_INPUT_H_
#define CHATMIND_FUZZ_SCENARIO_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace chatmind::fuzz {

// The input of a fuzz target that plays a scenario: two bytes giving the
// mind file's length (little-endian), the mind file, then the steps.
struct ScenarioInput {
  std::string_view mind_file;
  std::string_view steps;
};

inline ScenarioInput SplitScenario(std::string_view input) {
  std::size_t length = 0;
  if (input.size() >= 2) {
    length = static_cast<unsigned char>(input[0]) |
             static_cast<std::size_t>(static_cast<unsigned char>(input[1])) << 8;
  }
  input.remove_prefix(std::min<std::size_t>(input.size(), 2));
  const std::string_view mind_file = input.substr(0, length);
  input.remove_prefix(std::min(input.size(), length));
  return {mind_file, input};
}

// Takes the text of a reply step from the front of `steps`: up to the next
// line feed, which goes too.
inline std::string_view TakeLine(std::string_view& steps) {
  const std::size_t end = std::min(steps.find('\n'), steps.size());
  const std::string_view line = steps.substr(0, end);
  steps.remove_prefix(std::min(steps.size(), end + 1));
  return line;
}

}  // namespace chatmind::fuzz

#endif  // CHATMIND_FUZZ_SCENARIO_INPUT_H_
