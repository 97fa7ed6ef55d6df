#ifndef CHATMIND_TOOLS_SERVE_SERVE_OPTIONS_H_
#define CHATMIND_TOOLS_SERVE_SERVE_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "chatmind/options.hpp"
#include "conversation_store.h"
#include "http_server.h"

namespace chatmind::serve {

// Where the server listens: an IPv4 or IPv6 address and a port.
struct ListenAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;
};

// "IPV4:PORT" or "[IPV6]:PORT"; nothing for anything else.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

struct ServeOptions {
  bool help = false;
  std::string mind;  // empty: the bundled mind, never written
  ListenAddress listen;
  std::size_t threads = 0;              // 0: three for each processor
  std::optional<std::string> fallback;  // UTF-8; else the settings file's
  std::optional<std::string> admin_token;
  std::string admin_token_file;
  std::optional<std::string> state;  // else beside the mind file, if any
  JournalSync journal_sync = JournalSync::kGrouped;
  Learning learning = Learning::kOn;
  ConversationLimits conversations;
  HttpLimits http;
  // Replicas: the Redis they share (redis://HOST:PORT[/DB]), the prefix of
  // this mind's keys, and a file with Redis's password.
  std::string redis;
  std::string redis_prefix = "chatmind:";
  std::string redis_password_file;
};

// Reads the command line after "serve"; a string is a usage error.
std::variant<ServeOptions, std::string> ParseServeOptions(std::span<const char* const> arguments);

// The text of chatmind serve --help.
extern const char kServeUsage[];

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_SERVE_OPTIONS_H_
