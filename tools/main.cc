// chatmind: talk with a mind in the terminal or through a pipe, check mind
// files, and list and forget what a mind was taught.
#include <exception>
#include <iostream>
#include <span>
#include <string_view>
#include <variant>

#include "bundled_mind.h"
#include "check.h"
#include "conversation.h"
#include "forget.h"
#include "learned.h"
#include "options.h"
#include "server.h"

namespace {

using chatmind::tool::Command;
using chatmind::tool::Options;

// Converses with the --mind file. Without one, it converses with the bundled mind found next to
// the program and marks the setup as bundled, which the conversation uses to explain that the file
// is never written.
int Chat(const Options& options) {
  chatmind::tool::ConversationSetup setup{options.mind, options.save, false, options.explain,
                                          options.encoding};
  if (setup.mind.empty()) {
    const auto bundled = chatmind::tool::FindBundledMind();
    if (!bundled) {
      std::cerr << "chatmind: default.mind: the bundled mind is not installed next to the "
                   "program; use chatmind chat --mind FILE\n";
      return 1;
    }
    setup.mind = *bundled;
    setup.bundled = true;
  }
  return chatmind::tool::RunConversation(setup);
}

int Run(std::span<const char* const> arguments) {
  // serve is dispatched before option parsing, so the server parses everything after the word
  // serve by itself.
  if (!arguments.empty() && std::string_view(arguments[0]) == "serve") {
    return chatmind::serve::RunServe(arguments.subspan(1));
  }
  const auto parsed = chatmind::tool::ParseOptions(arguments);
  // A usage error exits with 2, the same code check, learned and forget use for input they cannot
  // work with.
  if (const auto* error = std::get_if<chatmind::tool::UsageError>(&parsed)) {
    std::cerr << "chatmind: " << error->message << "; chatmind --help shows the usage\n";
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  switch (options.command) {
    case Command::kHelp:
      std::cout << chatmind::tool::kUsage;
      return 0;
    case Command::kVersion:
      std::cout << "chatmind " << CHATMIND_VERSION << "\n";
      return 0;
    case Command::kCheck:
      return chatmind::tool::RunCheck(options.mind, options.encoding);
    case Command::kLearned:
      return chatmind::tool::RunLearned(options.mind, options.after, options.limit,
                                        options.encoding);
    case Command::kForget:
      return chatmind::tool::RunForget(options.mind, options.key, options.reply, options.encoding);
    // kChat leaves the switch instead of returning, and the Chat call below then runs it.
    case Command::kChat:
      break;
  }
  return Chat(options);
}

}  // namespace

// An exception escaping any command ends the program with 1 after its message is printed.
int main(int argc, char** argv) {
  try {
    // argv + 1 skips the program name, so arguments[0] is the command word or the first option.
    return Run(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  } catch (const std::exception& error) {
    std::cerr << "chatmind: " << error.what() << "\n";
    return 1;
  }
}
