#ifndef CHATMIND_TOOLS_SERVE_API_H_
#define CHATMIND_TOOLS_SERVE_API_H_

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chatmind/mind.hpp"
#include "conversation_store.h"
#include "metrics.h"
#include "replication.h"
#include "responses.h"
#include "shared_conversations.h"

namespace chatmind::serve {

// One HTTP request as the API sees it: the network is not its business.
struct Request {
  std::string_view method;
  std::string_view target;  // path and query, as sent
  std::string_view content_type;
  std::string_view authorization;
  std::string_view body;
};

// Where the admin's requests begin: the mind's API and its page.
inline constexpr std::string_view kMindPaths = "/v1/mind/";
inline constexpr std::string_view kAdminPage = "/admin";

struct ApiSettings {
  // The mind file that POST /v1/mind/save writes; empty for a mind that is
  // never written.
  std::string mind_path;
  // The token that saving and curating the mind (/v1/mind/..., /admin)
  // demand; without one they are not served.
  std::optional<std::string> admin_token;
};

// The most pairs GET /v1/mind/learned gives at once, and how many unless
// asked.
inline constexpr std::size_t kMostPairsListed = 1000;
inline constexpr std::size_t kPairsListed = 100;

// What a replica of a mind shares with the others through Redis: the
// conversations, and the stream of what the mind learns.
struct Replica {
  SharedConversations& conversations;
  Replication& replication;
};

// The HTTP API and the chat page over one mind and its conversations.
// Handle may be called from any number of threads at once.
class Api {
 public:
  // All must outlive the API. A replica keeps its conversations in Redis,
  // and learns, saves and forgets through the stream; `conversations` is
  // then not used.
  Api(Mind& mind, ConversationStore& conversations, Metrics& metrics, ApiSettings settings,
      std::optional<Replica> replica = std::nullopt);

  using Respond = std::function<void(Response)>;

  // The response to `request`. Never throws: an unexpected failure (no
  // memory, say) is a 500. A replica's message waits for Redis.
  Response Handle(const Request& request);

  // Gives the response to `request` to `respond`, which must not throw,
  // once: before Handle returns or, for a replica's message on a thread
  // with commands of its own for Redis (AsyncRedisCommands::OfThisThread),
  // later on that thread, once Redis has answered.
  void Handle(const Request& request, const Respond& respond);

  // Whether handling `request` may take long (a save), so that it belongs
  // on a thread that no network event waits for.
  static bool Blocks(const Request& request);

 private:
  struct Line;

  // As Handle, over `redis`, or the thread's shared connection for nullptr.
  void Answer(const Request& request, AsyncRedisCommands* redis, const Respond& respond);
  // The response, or nothing when `respond` has it or will.
  std::optional<Response> Route(const Request& request, AsyncRedisCommands* redis,
                                const Respond& respond);
  // The 500 for what a request threw.
  static Response Failure(std::exception_ptr thrown);
  // The conversations of a replica, in Redis.
  Response OpenShared();
  Response CloseShared(const ConversationId& id);
  Response OpenConversation(const Request& request);
  std::optional<Response> Message(const Request& request, std::string_view id,
                                  std::string_view query, AsyncRedisCommands* redis,
                                  const Respond& respond);
  // Replies to the line in `conversation`; the response to what it said.
  void Say(Line& line, Conversation& conversation);
  Response Said(Line& line);
  Response CloseConversation(std::string_view id);
  Response Health();
  // The admin's requests, in admin_api.cc: saving and curating the mind.
  Response Admin(const Request& request, std::string_view path, std::string_view query);
  Response Save();
  Response Learned(std::string_view query);
  Response Review(std::string_view id, bool approve);
  Response Forget(const Request& request);

  Mind& mind_;
  ConversationStore& conversations_;
  Metrics& metrics_;
  const ApiSettings settings_;
  const std::optional<Replica> replica_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_API_H_
