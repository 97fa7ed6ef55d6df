/*
 * Turns the program's arguments into one Options value or a UsageError in a single left-to-right
 * pass. Parser walks the arguments with a cursor. --help and --version end the pass at once,
 * value-less flags and valued options fill fields of Options, the first command word picks the
 * command, and check takes one bare FILE into `mind`. Command-specific options are only recorded
 * while reading, because the command word may come after them. Once the pass ends, Takes refuses
 * those the command does not accept and Missing reports what it still needs.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace chatmind::tool {

// Printed as it stands for --help; descriptions are padded by hand to start at one column, so
// renaming an option means redoing its padding.
const char kUsage[] =
    "Usage:\n"
    "  chatmind                          talk with the bundled Russian mind\n"
    "  chatmind chat --mind FILE [--save]\n"
    "                                    talk with the mind in FILE; --save writes\n"
    "                                    what was learned back to FILE at the end\n"
    "  chatmind serve [--mind FILE] [--listen ADDR:PORT]\n"
    "                                    serve the mind over HTTP with a chat page;\n"
    "                                    chatmind serve --help tells more\n"
    "  chatmind check FILE               report what in a mind file an author most\n"
    "                                    likely did not mean\n"
    "  chatmind learned --mind FILE [--after ID] [--limit N]\n"
    "                                    list the pairs taught since FILE was last\n"
    "                                    saved, learned or held for review, oldest\n"
    "                                    first: a header, then one pair a line in\n"
    "                                    tab-separated columns\n"
    "  chatmind forget --mind FILE --key TEXT --reply TEXT\n"
    "                                    forget a phrase pair of FILE for good (in\n"
    "                                    its journal); a running server forgets\n"
    "                                    through its own API instead\n"
    "  chatmind --help | --version\n"
    "\n"
    "Options:\n"
    "  --encoding utf-8|cp1251           the encoding of the terminal or pipe\n"
    "                                    (default utf-8); the engine works in cp1251\n"
    "  --explain                         after each reply, say on standard error\n"
    "                                    which strategy answered, what it matched\n"
    "                                    and what was learned\n"
    "\n"
    "With standard input not a terminal, chatmind writes one reply line for each\n"
    "input line and nothing else on standard output.\n";

namespace {

// Only the exact spellings listed are accepted, so case matters: "utf-8" and "UTF-8" parse but
// "Utf-8" does not, and Set turns the nullopt into a usage error.
std::optional<Encoding> ParseEncoding(std::string_view name) {
  if (name == "utf-8" || name == "utf8" || name == "UTF-8") return Encoding::kUtf8;
  if (name == "cp1251" || name == "windows-1251" || name == "CP1251") return Encoding::kCp1251;
  return std::nullopt;
}

// A whole decimal number, and nothing else.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  // from_chars rejects an empty text and a leading '+' (and '-' for unsigned types), reports
  // overflow as an error, and stops at the first non-digit, so "12x" leaves end short of the text
  // and gives nullopt.
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// These names are used in messages and, through CommandNamed, as the command words; kChat, kHelp
// and kVersion all fall to "chat" here.
std::string_view NameOf(Command command) {
  switch (command) {
    case Command::kCheck:
      return "check";
    case Command::kLearned:
      return "learned";
    case Command::kForget:
      return "forget";
    default:
      return "chat";
  }
}

// Whether `command` takes `option`; every command takes --encoding.
bool Takes(Command command, std::string_view option) {
  const auto among = [option](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), option) != names.end();
  };
  // --encoding never reaches here, as Parse does not record it. kCheck falls to the default, so
  // check accepts no command-specific option at all.
  switch (command) {
    case Command::kChat:
      return among({"--mind", "--save", "--explain"});
    case Command::kLearned:
      return among({"--mind", "--after", "--limit"});
    case Command::kForget:
      return among({"--mind", "--key", "--reply"});
    default:
      return false;
  }
}

// Only these four words are matched; any other word is left to the bare-FILE or
// unexpected-argument branches of Parse.
std::optional<Command> CommandNamed(std::string_view word) {
  for (const Command command :
       {Command::kChat, Command::kCheck, Command::kLearned, Command::kForget}) {
    if (word == NameOf(command)) return command;
  }
  return std::nullopt;
}

// What a command needs beside its options' own values.
std::optional<UsageError> Missing(const Options& options, bool file_given) {
  // chat needs --mind only with --save. check asks `file_given` rather than `mind`, because its
  // FILE is stored in `mind` too; a --mind given to check has already been refused by Takes.
  switch (options.command) {
    case Command::kChat:
      if (options.save && options.mind.empty()) {
        return UsageError{"--save needs --mind FILE; the bundled mind is never written"};
      }
      return std::nullopt;
    case Command::kCheck:
      if (!file_given) return UsageError{"check needs a FILE"};
      return std::nullopt;
    case Command::kLearned:
      if (options.mind.empty()) return UsageError{"learned needs --mind FILE"};
      return std::nullopt;
    case Command::kForget:
      if (options.mind.empty() || options.key.empty() || options.reply.empty()) {
        return UsageError{"forget needs --mind FILE, --key TEXT and --reply TEXT"};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// One pass over the arguments: next_ is the index of the next argument to read, is handed to
// OptionValue along with the arguments, and is never reset, so an instance serves a single Parse.
class Parser {
 public:
  explicit Parser(std::span<const char* const> arguments) : arguments_(arguments) {}

  std::variant<Options, UsageError> Parse() {
    Options options;
    bool command_seen = false;
    bool file_given = false;
    // The command-specific options given, checked once the command is known.
    std::vector<std::string_view> given;
    while (next_ < arguments_.size()) {
      const std::string_view argument = arguments_[next_++];
      // Help and version win over anything read after them, but an error met earlier returns
      // first: "chatmind bogus --help" reports 'bogus', while "chatmind --help bogus" gives help.
      if (argument == "--help" || argument == "-h") {
        options.command = Command::kHelp;
        return options;
      }
      if (argument == "--version") {
        options.command = Command::kVersion;
        return options;
      }
      // --save and --explain take no value and go into `given`, so Takes can refuse them for
      // commands other than chat.
      if (argument == "--save") {
        options.save = true;
        given.push_back(argument);
      } else if (argument == "--explain") {
        options.explain = true;
        given.push_back(argument);
      } else if (const std::optional<std::string_view> name = ValuedOption(argument)) {
        const auto value = Value(argument, *name);
        if (!value) return error_;
        if (auto error = Set(options, *name, *value)) return *error;
        // Every command takes --encoding, so it is never checked against Takes.
        if (*name != "--encoding") given.push_back(*name);
      } else if (argument.starts_with("-") && argument.size() > 1) {
        return UsageError{"unknown option '" + std::string(argument) + "'"};
      } else if (const auto command = CommandNamed(argument); !command_seen && command) {
        command_seen = true;
        options.command = *command;
      } else if (options.command == Command::kCheck && !file_given) {
        file_given = true;
        options.mind = argument;
      } else {
        return UsageError{"unexpected argument '" + std::string(argument) + "'"};
      }
    }
    // This check waits until now because the command may follow its options: in "--mind f
    // learned", --mind is read while the command is still the default chat. With no command word
    // at all, "--key x" gives "chat does not take --key".
    for (const std::string_view name : given) {
      if (!Takes(options.command, name)) {
        return UsageError{std::string(NameOf(options.command)) + " does not take " +
                          std::string(name)};
      }
    }
    // Runs only after every option is accepted, so an option the command refuses is reported
    // before what the command lacks.
    if (auto missing = Missing(options, file_given)) return *missing;
    return options;
  }

 private:
  // Returns the name from this list rather than the argument, so later code compares against fixed
  // names.
  static std::optional<std::string_view> ValuedOption(std::string_view argument) {
    for (const std::string_view name :
         {"--mind", "--encoding", "--key", "--reply", "--after", "--limit"}) {
      if (NamesOption(argument, name)) return name;
    }
    return std::nullopt;
  }

  // Puts `value` of the option `name` into `options`, or says why not.
  static std::optional<UsageError> Set(Options& options, std::string_view name,
                                       const std::string& value) {
    // A repeated option overwrites the earlier one, so the last value given wins.
    if (name == "--mind") {
      options.mind = value;
    } else if (name == "--key") {
      options.key = value;
    } else if (name == "--reply") {
      options.reply = value;
    } else if (name == "--encoding") {
      const auto encoding = ParseEncoding(value);
      if (!encoding) return UsageError{"unknown encoding '" + value + "'; use utf-8 or cp1251"};
      options.encoding = *encoding;
    } else if (name == "--after") {
      // --after accepts 0, the same as leaving it out.
      const auto after = ParseNumber<std::uint64_t>(value);
      if (!after) return UsageError{"'" + value + "' is not a value for --after: give a pair's id"};
      options.after = *after;
    } else {
      const auto limit = ParseNumber<std::size_t>(value);
      // Zero is refused here, so the 0 that means all pairs in Options comes only from leaving
      // --limit out.
      if (!limit || *limit == 0) {
        return UsageError{"'" + value + "' is not a value for --limit: give a number above 0"};
      }
      options.limit = *limit;
    }
    return std::nullopt;
  }

  // The value of `--name VALUE` or `--name=VALUE`.
  std::optional<std::string> Value(std::string_view argument, std::string_view name) {
    // The message goes into error_ because this method returns only an optional; Parse returns
    // error_ as soon as this gives nothing.
    const auto value = OptionValue(arguments_, next_, argument, name);
    if (!value) {
      error_ = UsageError{std::string(name) + " needs a value"};
      return std::nullopt;
    }
    return std::string(*value);
  }

  std::span<const char* const> arguments_;
  std::size_t next_ = 0;
  // Set only when Value fails, and read by Parse only right after that.
  UsageError error_;
};

}  // namespace

// Builds a new Parser for each call, since next_ and error_ belong to one pass.
std::variant<Options, UsageError> ParseOptions(std::span<const char* const> arguments) {
  return Parser(arguments).Parse();
}

}  // namespace chatmind::tool
