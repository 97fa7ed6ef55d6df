#ifndef CHATMIND_TOOLS_SERVE_RESPONSES_H_
#define CHATMIND_TOOLS_SERVE_RESPONSES_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chatmind/status.hpp"
#include "page_files.h"

// The HTTP answers that every part of the API gives alike.
namespace chatmind::serve {

struct Response {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// `body` as JSON, not to be cached.
Response JsonResponse(unsigned status, const nlohmann::json& body);

// An error in the API's form, {"error": {"code": …, "message": …}}.
Response ErrorResponse(unsigned status, std::string_view code, std::string_view message);

// The same for a failure of the library, whose kind goes in "cause":
// Status::CodeName, "io_error" or "not_found" and the like.
Response ErrorResponse(unsigned status, std::string_view code, const Status& failure);

// 503 store_unavailable: Redis, which a replica keeps what it shares in,
// failed the request (or 503 conversation_busy, when another request held
// the conversation too long).
Response StoreUnavailable(const Status& failure);

Response MethodNotAllowed(std::string_view allowed);
Response NotFound();

// A file of the pages, under a strict Content-Security-Policy: nothing but
// the page's own files.
Response PageResponse(const PageFile& file);

// Appends `utf8`, which must be valid UTF-8, to `out` as a JSON string with
// its quotes, escaped as the JSON documents of the API write strings.
void AppendJsonString(std::string_view utf8, std::string& out);

// The value of the parameter `name` in a URL's `query`, as sent; nothing
// when it is not there.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view name);

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_RESPONSES_H_
