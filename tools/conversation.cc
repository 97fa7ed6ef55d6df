#include "conversation.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <variant>

#include "chatmind/mind.hpp"
#include "chatmind/settings.hpp"
#include "explain.h"
#include "interrupt.h"
#include "journal_report.h"
#include "line_reader.h"

namespace chatmind::tool {
namespace {

// Like a library host, the program reads its fallback reply from a settings
// file named after it in the current directory.
constexpr const char* kSettingsFile = "chatmind.INI";

constexpr const char* kHelp =
    "Type in Russian and press Enter. Commands:\n"
    "  /save [FILE]  write what is known now (to FILE, or to the mind file with --save)\n"
    "  /help         this text\n"
    "  /quit         end the conversation (so do Ctrl-D and Ctrl-C)\n";

MindOptions OptionsOf() {
  MindOptions options;
  options.fallback_reply = ReadFallbackReply(kSettingsFile);
  return options;
}

class Conversation {
 public:
  explicit Conversation(const ConversationSetup& setup)
      : setup_(setup), codec_(setup.encoding), mind_(OptionsOf()), conversation_(mind_) {
    conversation_.SetExplaining(setup.explain ? Explaining::kOn : Explaining::kOff);
  }

  // Reads the mind file; with --save, what is learned goes to its journal
  // at once and is synced before the reply is shown, so that a conversation
  // killed outright loses none of it.
  Status Load() {
    if (!setup_.save) return mind_.Load(setup_.mind);
    JournalOptions journal;
    journal.sync = JournalSync::kEveryPair;
    return mind_.Open(setup_.mind, journal);
  }

  // Everything the engine is told goes through here: the reply to one user
  // line in the user's encoding, or nothing when the line cannot be put into
  // Windows-1251 (then `problem` says why, and the engine never sees it).
  std::optional<std::string> Answer(std::string_view line, std::string& problem) {
    auto text = codec_.ToEngine(line);
    if (const auto* unconvertible = std::get_if<Unconvertible>(&text)) {
      problem = unconvertible->reason;
      return std::nullopt;
    }
    std::string reply = codec_.ToUser(conversation_.Reply(std::get<std::string>(text)));
    if (setup_.explain) std::cerr << DescribeExplanation(conversation_.LastExplanation(), codec_);
    journal_report_.Check();
    return reply;
  }

  // Writes the mind to `path`; the conversation goes on over what was just
  // written.
  Status Save(const std::string& path) {
    Status saved = mind_.Save(path);
    journal_report_.Check();
    return saved;
  }

  const ConversationSetup& setup() const { return setup_; }

 private:
  ConversationSetup setup_;
  Codec codec_;
  Mind mind_;
  chatmind::Conversation conversation_;
  // What is learned while the journal fails waits for the save at the end.
  JournalReport journal_report_{mind_, "the mind is saved"};
};

// Piped use: one output line for every input line, so that a script can pair
// them; problems go to standard error with the input line's number.
void Pipe(Conversation& conversation) {
  auto reader = MakeStreamReader();
  std::string problem;
  for (long number = 1;; ++number) {
    const auto line = reader->ReadLine();
    if (!line) break;
    const auto reply = conversation.Answer(*line, problem);
    if (!reply) std::cerr << "chatmind: line " << number << ": not sent: " << problem << "\n";
    std::cout << reply.value_or("") << std::endl;
  }
}

void SaveCommand(Conversation& conversation, std::string_view argument) {
  const ConversationSetup& setup = conversation.setup();
  std::string path(argument);
  if (path.empty()) {
    if (!setup.save) {
      std::cout << (setup.bundled ? "The bundled mind is never written"
                                  : "Started without --save, so the mind file is never written")
                << "; /save FILE writes what is known to FILE.\n";
      return;
    }
    path = setup.mind;
  }
  if (const Status saved = conversation.Save(path); saved) {
    std::cout << "Saved to " << path << ".\n";
  } else {
    std::cerr << "chatmind: " << saved.message() << "\n";
  }
}

// A terminal: prompt, line editing, commands. Returns false on /quit.
bool Command(Conversation& conversation, std::string_view line) {
  const std::string_view name = line.substr(0, line.find(' '));
  std::string_view argument = line.substr(name.size());
  argument.remove_prefix(std::min(argument.find_first_not_of(' '), argument.size()));
  if (name == "/quit") return false;
  if (name == "/help") {
    std::cout << kHelp;
  } else if (name == "/save") {
    SaveCommand(conversation, argument);
  } else {
    std::cout << "Unknown command " << name << "; /help lists the commands.\n";
  }
  return true;
}

void Talk(Conversation& conversation) {
  const ConversationSetup& setup = conversation.setup();
  std::cout << "chatmind: talking with " << (setup.bundled ? "the bundled mind" : setup.mind)
            << (setup.save ? "; what it learns is saved at the end.\n"
                           : "; nothing it learns is saved.\n")
            << kHelp << std::flush;
  auto reader = setup.encoding == Encoding::kUtf8 ? MakeTerminalReader("> ") : MakeStreamReader();
  std::string problem;
  while (const auto line = reader->ReadLine()) {
    if (line->starts_with('/')) {
      if (!Command(conversation, *line)) return;
      continue;
    }
    // An Enter alone teaches the engine nothing worth keeping.
    if (line->empty()) continue;
    if (const auto reply = conversation.Answer(*line, problem)) {
      std::cout << *reply << std::endl;
    } else {
      std::cerr << "Not sent, nothing learned: " << problem << ".\n";
    }
  }
  std::cout << std::endl;
}

}  // namespace

int RunConversation(const ConversationSetup& setup) {
  Conversation conversation(setup);
  if (const Status loaded = conversation.Load(); !loaded) {
    std::error_code error;
    if (!std::filesystem::exists(setup.mind, error)) {
      std::cerr << "chatmind: " << setup.mind << ": no such file\n";
    } else {
      std::cerr << "chatmind: " << loaded.message() << "\n";
    }
    return 1;
  }
  CatchInterrupts();
  if (isatty(STDIN_FILENO)) {
    Talk(conversation);
  } else {
    Pipe(conversation);
  }
  if (setup.save) {
    if (const Status saved = conversation.Save(setup.mind); !saved) {
      std::cerr << "chatmind: " << saved.message() << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace chatmind::tool
