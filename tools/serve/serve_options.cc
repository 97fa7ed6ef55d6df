/*
 * Turns the arguments after "serve" into ServeOptions. A Parser walks them once, matching each to
 * a table of option names whose setters parse a value and store it in the options being built; it
 * then rejects combinations the server cannot run with. Any failure comes back as a message string
 * in place of options. Listen addresses are parsed here too, and the usage text is kept here.
 */
#include "serve_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <functional>
#include <string_view>

#include "command_line.h"

namespace chatmind::serve {

// The defaults named in this text are not read from the code: they must be kept in step by hand
// with ServeOptions's initializers and the checks in Parser::Parse.
const char kServeUsage[] =
    "Usage: chatmind serve [--mind FILE] [--listen ADDR:PORT] [options]\n"
    "\n"
    "Serves a mind over HTTP to many conversations at once, with a chat page at /\n"
    "and, with an admin token, a page at /admin to review and forget what it learns.\n"
    "Without --mind it serves the bundled mind, which is never written.\n"
    "\n"
    "  --mind FILE                learn into FILE through its journal, FILE.journal\n"
    "  --listen ADDR:PORT         where to listen (default 127.0.0.1:8080; port 0\n"
    "                             picks a free one)\n"
    "  --threads N                threads that serve requests (default: three\n"
    "                             for each processor, one with --redis)\n"
    "  --fallback TEXT            the reply when nothing answers (default: from\n"
    "                             chatmind.INI in the current directory)\n"
    "  --learning on|off|review   whether conversations teach the mind: at once\n"
    "                             (default), not at all, or once an admin\n"
    "                             approves each pair (see /admin)\n"
    "  --journal-sync every-pair|grouped|system\n"
    "                             when learned pairs reach the disk (default\n"
    "                             grouped: at least every 50 ms)\n"
    "  --state FILE               where open conversations are kept over a restart\n"
    "                             (default: FILE.conversations with --mind)\n"
    "  --admin-token-file FILE    serve saving and curating the mind (/admin and\n"
    "                             /v1/mind/...) to holders of the token in FILE\n"
    "  --admin-token TOKEN        the same, from the command line (others on this\n"
    "                             machine may see it; prefer the file)\n"
    "  --redis redis://HOST:PORT[/DB]\n"
    "                             run as one replica of several that share\n"
    "                             conversations and learning through Redis\n"
    "                             (see docs/replicas.md); needs --mind FILE,\n"
    "                             this replica's own copy of the mind file\n"
    "  --redis-prefix PREFIX      the start of this mind's keys in Redis\n"
    "                             (default chatmind:)\n"
    "  --redis-password-file FILE Redis's password, else from the URL\n"
    "  --max-conversations N      open conversations at most (default 100000)\n"
    "  --conversation-idle SECONDS  close a conversation unused this long\n"
    "                             (default 3600)\n"
    "  --max-body BYTES           a request body at most (default 65536)\n"
    "  --max-header BYTES         a request header at most (default 8192)\n"
    "  --request-timeout SECONDS  time to send one request (default 10)\n"
    "  --idle-timeout SECONDS     an idle kept-alive connection is closed after\n"
    "                             this (default 60)\n"
    "\n"
    "SIGINT or SIGTERM stops it: it finishes the requests in flight, saves the\n"
    "mind and the open conversations, and exits.\n";

namespace {

// An unknown name gives nothing, which the option's setter reports as a value it cannot take.
std::optional<Learning> ParseLearning(std::string_view name) {
  if (name == "on") return Learning::kOn;
  if (name == "off") return Learning::kOff;
  if (name == "review") return Learning::kReview;
  return std::nullopt;
}

std::optional<JournalSync> ParseSync(std::string_view name) {
  if (name == "every-pair") return JournalSync::kEveryPair;
  if (name == "grouped") return JournalSync::kGrouped;
  if (name == "system") return JournalSync::kSystem;
  return std::nullopt;
}

// A positive whole number.
template <typename Number>
std::optional<Number> ParsePositive(std::string_view text) {
  // The whole text must be digits: from_chars rejects a leading '+' or space, the end check
  // rejects "12x", and the sign check rejects "0"; a value too big for Number fails as out of
  // range.
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

using Setter = std::function<bool(std::string_view)>;
using Option = std::pair<std::string_view, Setter>;

// The option that `argument` names, as `--name` or `--name=VALUE`.
const Option* FindOption(std::span<const Option> options, std::string_view argument) {
  // The table is scanned in order and the first name that tool::NamesOption matches is taken.
  for (const Option& option : options) {
    if (tool::NamesOption(argument, option.first)) return &option;
  }
  return nullptr;
}

class Parser {
 public:
  // `arguments_` only views the caller's array, which must outlive the Parser.
  explicit Parser(std::span<const char* const> arguments) : arguments_(arguments) {}

  std::variant<ServeOptions, std::string> Parse() {
    ServeOptions o;
    // Each setter holds a reference to a field of `o`, so the table lives only as long as this
    // call; a setter returns false to reject a value, leaving the field as it was.
    const auto text = [](std::string& to) {
      return Setter([&to](std::string_view value) {
        to = value;
        return true;
      });
    };
    const auto optional_text = [](std::optional<std::string>& to) {
      return Setter([&to](std::string_view value) {
        to = std::string(value);
        return true;
      });
    };
    // The field's own type chooses what ParsePositive parses, so --threads parses as size_t and
    // each limit as the type of its field.
    const auto number = [](auto& to) {
      return Setter([&to](std::string_view value) {
        const auto parsed = ParsePositive<std::remove_reference_t<decltype(to)>>(value);
        if (parsed) to = *parsed;
        return parsed.has_value();
      });
    };
    const auto seconds = [](std::chrono::seconds& to) {
      return Setter([&to](std::string_view value) {
        const auto parsed = ParsePositive<long>(value);
        if (parsed) to = std::chrono::seconds(*parsed);
        return parsed.has_value();
      });
    };
    const Option options[] = {
        {"--mind", text(o.mind)},
        {"--listen",
         [&o](std::string_view value) {
           const auto listen = ParseListenAddress(value);
           if (listen) o.listen = *listen;
           return listen.has_value();
         }},
        {"--threads", number(o.threads)},
        {"--fallback", optional_text(o.fallback)},
        {"--admin-token", optional_text(o.admin_token)},
        {"--admin-token-file", text(o.admin_token_file)},
        {"--state", optional_text(o.state)},
        {"--journal-sync",
         [&o](std::string_view value) {
           const auto sync = ParseSync(value);
           if (sync) o.journal_sync = *sync;
           return sync.has_value();
         }},
        {"--learning",
         [&o](std::string_view value) {
           const auto learning = ParseLearning(value);
           if (learning) o.learning = *learning;
           return learning.has_value();
         }},
        {"--redis", text(o.redis)},
        {"--redis-prefix", text(o.redis_prefix)},
        {"--redis-password-file", text(o.redis_password_file)},
        {"--max-conversations", number(o.conversations.max_open)},
        {"--conversation-idle", seconds(o.conversations.idle)},
        {"--max-body", number(o.http.max_body)},
        {"--max-header", number(o.http.max_header)},
        {"--request-timeout", seconds(o.http.request_timeout)},
        {"--idle-timeout", seconds(o.http.idle_timeout)},
    };
    // next_ is handed to tool::OptionValue with the argument list, since a value given as "--name
    // VALUE" is the argument after the name.
    while (next_ < arguments_.size()) {
      const std::string_view argument = arguments_[next_++];
      // --help returns at once, so later arguments and the checks below are never looked at, and
      // errors in them are not reported.
      if (argument == "--help" || argument == "-h") {
        o.help = true;
        return o;
      }
      const Option* option = FindOption(options, argument);
      if (!option) {
        // A stray word that names no option gets its own message, apart from an unknown option.
        if (argument.starts_with("-")) return "unknown option '" + std::string(argument) + "'";
        return "unexpected argument '" + std::string(argument) + "'";
      }
      const auto value = tool::OptionValue(arguments_, next_, argument, option->first);
      if (!value) return std::string(option->first) + " needs a value";
      // An option given twice keeps the value of the last one, as each setter assigns; --listen's
      // failure names the two address forms it takes.
      if (!option->second(*value)) {
        if (option->first == "--listen") {
          return "cannot listen at '" + std::string(*value) +
                 "': give an IP address and a port, such as 127.0.0.1:8080 or [::1]:8080";
        }
        return "'" + std::string(*value) + "' is not a value for " + std::string(option->first);
      }
    }
    if (o.admin_token && !o.admin_token_file.empty()) {
      return "give --admin-token or --admin-token-file, not both";
    }
    // The text setter takes an empty value, as from "--admin-token=", so that case is refused
    // here.
    if (o.admin_token && o.admin_token->empty()) return "--admin-token needs a value";
    // Replicas need a mind file of their own and keep conversations in Redis, so --state and
    // review learning are refused with --redis.
    if (!o.redis.empty()) {
      if (o.mind.empty()) return "--redis needs --mind FILE, this replica's own copy of the mind";
      if (o.learning == Learning::kReview) {
        return "--learning review is not served by replicas yet; review on one server";
      }
      if (o.state) return "--state keeps conversations of one server; replicas keep them in Redis";
    } else if (o.redis_prefix != "chatmind:" || !o.redis_password_file.empty()) {
      return "--redis-prefix and --redis-password-file need --redis";
    }
    return o;
  }

 private:
  std::span<const char* const> arguments_;
  std::size_t next_ = 0;
};

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  // The last colon splits host from port, so an IPv6 address's own colons stay in the host:
  // "[::1]:8080" gives host "::1" and port 8080, while "::1:8080" without brackets leaves "::1" to
  // the IPv4 parse, which fails.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  ListenAddress address;
  address.host = text.substr(0, colon);
  const bool v6 =
      address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']';
  if (v6) address.host = address.host.substr(1, address.host.size() - 2);
  unsigned char bytes[16];
  // inet_pton only checks the host is a literal address; its bytes are not used, and a name such
  // as "localhost" is refused.
  if (inet_pton(v6 ? AF_INET6 : AF_INET, address.host.c_str(), bytes) != 1) return std::nullopt;
  const std::string_view port = text.substr(colon + 1);
  // from_chars into uint16_t refuses "70000" as out of range, while port 0 is accepted.
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (port.empty() || error != std::errc() || end != port.data() + port.size()) return std::nullopt;
  return address;
}

// A fresh Parser for each call, so next_ always starts at the first argument.
std::variant<ServeOptions, std::string> ParseServeOptions(std::span<const char* const> arguments) {
  return Parser(arguments).Parse();
}

}  // namespace chatmind::serve
