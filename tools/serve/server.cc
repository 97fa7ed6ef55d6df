#include "server.h"

#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <variant>

#include "api.h"
#include "asio_redis_connection.h"
#include "bundled_mind.h"
#include "chatmind/settings.hpp"
#include "chatmind/windows1251.hpp"
#include "conversation_store.h"
#include "http_server.h"
#include "journal_report.h"
#include "metrics.h"
#include "replication.h"
#include "serve_options.h"
#include "shared_conversations.h"
#include "state_file.h"

namespace chatmind::serve {
namespace {

// Like the other commands, the server reads its fallback reply from the
// settings file named after the program in the current directory.
constexpr const char* kSettingsFile = "chatmind.INI";

// Every connection is a descriptor; the soft limit is often far below what
// the system allows a server.
void AllowManyConnections() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int Fail(const std::string& message) {
  std::cerr << "chatmind: " << message << "\n";
  return 1;
}

// The admin token from the option or its file, whose last line end does not
// count.
Status ReadAdminToken(const ServeOptions& options, std::optional<std::string>& token) {
  token = options.admin_token;
  if (options.admin_token_file.empty()) return Status();
  std::optional<std::string> bytes;
  if (const Status read = ReadStateFile(options.admin_token_file, bytes); !read) return read;
  if (!bytes) {
    return Status::NotFound("cannot read '" + options.admin_token_file + "': no such file");
  }
  while (!bytes->empty() && (bytes->back() == '\n' || bytes->back() == '\r')) bytes->pop_back();
  if (bytes->empty()) {
    return Status::InvalidArgument("the admin token file '" + options.admin_token_file +
                                   "' is empty");
  }
  token = std::move(bytes);
  return Status();
}

// What the server serves from: the mind, how it learns, and its files.
struct Setup {
  MindOptions mind_options;
  std::string mind_path;  // empty for the bundled mind
  std::string state_path;
  ApiSettings api;
};

std::variant<Setup, int> Prepare(const ServeOptions& options) {
  Setup setup;
  if (options.fallback) {
    std::string fallback;
    if (const Status status = AppendWindows1251(*options.fallback, fallback); !status) {
      std::cerr << "chatmind: --fallback: " << status.message() << "\n";
      return 2;
    }
    setup.mind_options.fallback_reply = fallback;
  } else {
    setup.mind_options.fallback_reply = ReadFallbackReply(kSettingsFile);
  }
  setup.mind_options.learning = options.learning;
  // A replica learns what the stream says, in its order, and nothing else.
  if (!options.redis.empty() && options.learning == Learning::kOn) {
    setup.mind_options.learning = Learning::kShared;
  }
  setup.mind_path = options.mind;
  setup.state_path = options.state.value_or(
      options.mind.empty() || !options.redis.empty() ? "" : options.mind + ".conversations");
  setup.api.mind_path = options.mind;
  if (const Status token = ReadAdminToken(options, setup.api.admin_token); !token) {
    return Fail(token.message());
  }
  return setup;
}

Status LoadMind(Mind& mind, const ServeOptions& options, std::string& described) {
  if (!options.mind.empty()) {
    described = options.mind;
    JournalOptions journal;
    journal.sync = options.journal_sync;
    return mind.Open(options.mind, journal);
  }
  const auto bundled = tool::FindBundledMind();
  if (!bundled) {
    return Status::NotFound(
        "default.mind: the bundled mind is not installed next to the program; use chatmind serve "
        "--mind FILE");
  }
  described = "the bundled mind";
  return mind.Load(*bundled);
}

// Brings back the conversations that the last stop kept, then removes
// their file: from now on they live in memory, and a crash must not bring
// back states older than what the conversations have said since.
Status RestoreConversations(ConversationStore& conversations, const std::string& path) {
  if (path.empty()) return Status();
  std::optional<std::string> states;
  if (const Status read = ReadStateFile(path, states); !read || !states) return read;
  if (const Status restored = conversations.Restore(*states, Clock::now()); !restored) {
    return Status::Corruption("cannot bring back the conversations in '" + path + "': " +
                              restored.message() + "; move the file away to start without them");
  }
  std::remove(path.c_str());
  std::cerr << "chatmind: brought back " << conversations.size() << " conversations\n";
  return Status();
}

// The settings of a replica, from the options; a string says what is wrong.
StatusOr<ReplicationSettings> ReplicaSettings(const ServeOptions& options) {
  StatusOr<RedisAddress> address = ParseRedisUrl(options.redis);
  if (!address.ok()) return address.status();
  ReplicationSettings settings{address.value(), options.redis_prefix, options.mind};
  if (!options.redis_password_file.empty()) {
    std::optional<std::string> password;
    if (Status read = ReadStateFile(options.redis_password_file, password); !read.ok()) {
      return read;
    }
    if (!password) {
      return Status::NotFound("cannot read '" + options.redis_password_file + "': no such file");
    }
    while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) {
      password->pop_back();
    }
    settings.redis.password = *password;
  }
  return settings;
}

int Serve(const ServeOptions& options, Setup setup) {
  Mind mind(setup.mind_options);
  std::optional<Replication> replication;
  std::optional<SharedConversations> shared;
  std::string described;
  if (!options.redis.empty()) {
    StatusOr<ReplicationSettings> settings = ReplicaSettings(options);
    if (!settings.ok()) return Fail(settings.status().message());
    replication.emplace(mind, settings.value());
    const Status started = replication->Start([&options](const Status& why) {
      std::cerr << "chatmind: waiting for Redis at " << options.redis << ": " << why.message()
                << "\n";
    });
    if (!started.ok()) return Fail(started.message());
    replication->Follow();
    shared.emplace(mind, *replication, options.conversations);
    described = options.mind + " (a replica through " + options.redis + ")";
  } else if (const Status loaded = LoadMind(mind, options, described); !loaded) {
    return Fail(loaded.message());
  }
  ConversationStore conversations(mind, options.conversations);
  if (const Status restored = RestoreConversations(conversations, setup.state_path); !restored) {
    return Fail(restored.message());
  }
  Metrics metrics;
  std::optional<Replica> replica;
  if (shared) replica.emplace(Replica{*shared, *replication});
  Api api(mind, conversations, metrics, setup.api, replica);
  HttpServer server(api, options.http);
  if (const Status listening = server.Listen(options.listen.host, options.listen.port);
      !listening) {
    return Fail(listening.message());
  }
  AllowManyConnections();
  std::cout << "chatmind: serving " << described << " at " << server.Url() << std::endl;
  std::cerr << "chatmind: open that address in a browser to chat; Ctrl-C stops the server\n";

  tool::JournalReport journal(mind, "it can be written");
  // A thread serves only its own connections, so one that the kernel
  // preempts holds them all up: a few threads a processor keep the
  // processors busy and let each thread find several requests ready when it
  // runs (fewer context switches a request). A replica's messages wait for
  // Redis without holding their thread, and its threads share the
  // processors with Redis's: one a processor.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads =
      options.threads > 0 ? options.threads : (replica ? 1 : 3) * processors;
  // Each thread of a replica has a connection of its own to Redis.
  HttpServer::WorkerStart start_worker;
  if (replica) {
    start_worker = [&replication](boost::asio::io_context& context) -> std::shared_ptr<void> {
      auto* connection =
          new AsioRedisConnection(context, replication->settings().redis, kRedisTimeout);
      AsyncRedisCommands::SetOfThisThread(connection);
      return std::shared_ptr<AsioRedisConnection>(connection, [](AsioRedisConnection* gone) {
        AsyncRedisCommands::SetOfThisThread(nullptr);
        delete gone;
      });
    };
  }
  // Whether a replica's last look for idle conversations worked: a failure
  // is told once, not every second.
  bool expiring = true;
  server.Run(
      threads,
      [&] {
        conversations.Expire(Clock::now());
        if (journal.Check()) metrics.CountJournalError();
        if (replica) {
          if (const Status expired = shared->Expire(); expired.ok() != expiring) {
            expiring = expired.ok();
            std::cerr << "chatmind: "
                      << (expiring ? "closing idle conversations in Redis again"
                                   : "cannot close idle conversations in Redis: " +
                                         expired.message() + "; trying again every second")
                      << "\n";
          }
          metrics.SetReplica(replication->Health().ok(), replication->BehindSeconds());
          // It cannot take the steps it missed: it stops as on SIGTERM, and
          // exits with the reason, to start again from the snapshot.
          if (!replication->Lost().ok()) std::raise(SIGTERM);
        }
      },
      start_worker);

  int status = 0;
  if (!setup.state_path.empty() && conversations.size() > 0) {
    if (const Status kept = WriteStateFile(setup.state_path, conversations.States(Clock::now()));
        !kept) {
      status = Fail(kept.message());
    }
  }
  if (replica && !replication->Lost().ok()) status = Fail(replication->Lost().message());
  // A replica's file changes only at the group's saves, so that all stay
  // alike; what it learned is in Redis.
  if (!setup.mind_path.empty() && !replica) {
    if (const Status saved = mind.Save(setup.mind_path); !saved) status = Fail(saved.message());
  }
  std::cerr << "chatmind: stopped" << (status == 0 ? "" : " with errors") << "; kept "
            << (setup.state_path.empty() ? 0 : conversations.size()) << " open conversations\n";
  return status;
}

}  // namespace

int RunServe(std::span<const char* const> arguments) {
  const auto parsed = ParseServeOptions(arguments);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "chatmind: " << *error << "; chatmind serve --help shows the usage\n";
    return 2;
  }
  const ServeOptions& options = std::get<ServeOptions>(parsed);
  if (options.help) {
    std::cout << kServeUsage;
    return 0;
  }
  auto setup = Prepare(options);
  if (const int* status = std::get_if<int>(&setup)) return *status;
  return Serve(options, std::move(std::get<Setup>(setup)));
}

}  // namespace chatmind::serve
