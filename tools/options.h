#ifndef CHATMIND_TOOLS_OPTIONS_H_
#define CHATMIND_TOOLS_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "encoding.h"

namespace chatmind::tool {

enum class Command { kChat, kCheck, kLearned, kForget, kHelp, kVersion };

struct Options {
  Command command = Command::kChat;
  // chat: the mind file, empty for the bundled mind; check: the file;
  // learned, forget: the mind file.
  std::string mind;
  bool save = false;
  bool explain = false;
  Encoding encoding = Encoding::kUtf8;
  // forget: the pair, in the user's encoding.
  std::string key;
  std::string reply;
  // learned: the pairs with an id above `after`, at most `limit` (0: all).
  std::uint64_t after = 0;
  std::size_t limit = 0;
};

struct UsageError {
  std::string message;
};

// Reads the command line without the program name.
std::variant<Options, UsageError> ParseOptions(std::span<const char* const> arguments);

// The text of --help.
extern const char kUsage[];

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_OPTIONS_H_
