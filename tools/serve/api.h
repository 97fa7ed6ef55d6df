#ifndef CHATMIND_TOOLS_SERVE_API_H_
#define CHATMIND_TOOLS_SERVE_API_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chatmind/mind.hpp"
#include "conversation_store.h"
#include "metrics.h"

namespace chatmind::serve {

// One HTTP request as the API sees it: the network is not its business.
struct Request {
  std::string_view method;
  std::string_view target;  // path and query, as sent
  std::string_view content_type;
  std::string_view authorization;
  std::string_view body;
};

struct Response {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// An error in the API's form, {"error": {"code": …, "message": …}}.
Response ErrorResponse(unsigned status, std::string_view code, std::string_view message);

// The same for a failure of the library, whose kind goes in "cause":
// Status::CodeName, "io_error" or "not_found" and the like.
Response ErrorResponse(unsigned status, std::string_view code, const Status& failure);

struct ApiSettings {
  // The mind file that POST /v1/mind/save writes; empty for a mind that is
  // never written.
  std::string mind_path;
  // The token POST /v1/mind/save demands; without one it is not served.
  std::optional<std::string> admin_token;
};

// The HTTP API and the chat page over one mind and its conversations.
// Handle may be called from any number of threads at once.
class Api {
 public:
  // All three must outlive the API.
  Api(Mind& mind, ConversationStore& conversations, Metrics& metrics, ApiSettings settings);

  // The response to `request`. Never throws: an unexpected failure (no
  // memory, say) is a 500.
  Response Handle(const Request& request);

  // Whether handling `request` may take long (a save), so that it belongs
  // on a thread that no network event waits for.
  static bool Blocks(const Request& request);

 private:
  Response Route(const Request& request);
  Response OpenConversation(const Request& request);
  Response Message(const Request& request, std::string_view id, std::string_view query);
  Response CloseConversation(std::string_view id);
  Response Health();
  Response Save(const Request& request);

  Mind& mind_;
  ConversationStore& conversations_;
  Metrics& metrics_;
  const ApiSettings settings_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_API_H_
