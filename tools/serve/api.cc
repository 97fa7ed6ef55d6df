#include "api.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>

#include "chatmind/windows1251.hpp"
#include "explanation_json.h"
#include "page_files.h"
#include "responses.h"

namespace chatmind::serve {
namespace {

using nlohmann::json;

constexpr std::string_view kConversations = "/v1/conversations";
constexpr std::string_view kMessages = "/messages";
constexpr std::string_view kJson = "application/json";

Response UnknownConversation() {
  return ErrorResponse(404, "unknown_conversation",
                       "no such conversation is open: it was closed, it expired, or the server "
                       "restarted without it");
}

// The media type without parameters, lowercased.
std::string MediaType(std::string_view content_type) {
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && content_type.back() == ' ') content_type.remove_suffix(1);
  while (!content_type.empty() && content_type.front() == ' ') content_type.remove_prefix(1);
  std::string type(content_type);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return type;
}

bool WantsExplanation(std::string_view query) {
  const std::optional<std::string_view> explain = QueryValue(query, "explain");
  return explain == "1" || explain == "true";
}

}  // namespace

Api::Api(Mind& mind, ConversationStore& conversations, Metrics& metrics, ApiSettings settings)
    : mind_(mind),
      conversations_(conversations),
      metrics_(metrics),
      settings_(std::move(settings)) {}

bool Api::Blocks(const Request& request) {
  // Saves and forgetting rebuild the mind; reviews sync the journal.
  const std::string_view path = request.target.substr(0, request.target.find('?'));
  return request.method == "POST" && path.starts_with(kMindPaths);
}

Response Api::Handle(const Request& request) {
  try {
    return Route(request);
  } catch (const std::bad_alloc&) {
    return ErrorResponse(500, "internal", "the server ran out of memory for this request");
  } catch (const std::exception& error) {
    return ErrorResponse(500, "internal", error.what());
  }
}

Response Api::Route(const Request& request) {
  const std::size_t question = request.target.find('?');
  const std::string_view path = request.target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : request.target.substr(question + 1);
  const std::string_view method = request.method;

  if (method == "POST" && !request.body.empty() && MediaType(request.content_type) != kJson) {
    return ErrorResponse(415, "unsupported_media_type",
                         "send the body as JSON, with Content-Type: application/json");
  }
  if (path.starts_with(kMindPaths) || path.starts_with(kAdminPage)) {
    return Admin(request, path, query);
  }
  for (const PageFile& file : PageFiles()) {
    if (path != file.path) continue;
    return method == "GET" ? PageResponse(file) : MethodNotAllowed("GET");
  }
  if (path == "/healthz") return method == "GET" ? Health() : MethodNotAllowed("GET");
  if (path == "/metrics") {
    if (method != "GET") return MethodNotAllowed("GET");
    return Response{200,
                    "text/plain; version=0.0.4; charset=utf-8",
                    metrics_.Text(conversations_.size()),
                    {{"Cache-Control", "no-store"}}};
  }
  if (path == kConversations) {
    return method == "POST" ? OpenConversation(request) : MethodNotAllowed("POST");
  }
  if (!path.starts_with(kConversations) || path[kConversations.size()] != '/') return NotFound();
  std::string_view id = path.substr(kConversations.size() + 1);
  if (id.ends_with(kMessages)) {
    id.remove_suffix(kMessages.size());
    if (id.find('/') != std::string_view::npos) return NotFound();
    return method == "POST" ? Message(request, id, query) : MethodNotAllowed("POST");
  }
  if (id.find('/') != std::string_view::npos) return NotFound();
  return method == "DELETE" ? CloseConversation(id) : MethodNotAllowed("DELETE");
}

Response Api::OpenConversation(const Request& request) {
  // Nothing is read from the body yet, but what is sent must be what a
  // later version could read: an object.
  if (!request.body.empty() && !json::parse(request.body, nullptr, false).is_object()) {
    return ErrorResponse(400, "bad_json", "the body must be empty or a JSON object in UTF-8");
  }
  const auto id = conversations_.Open(Clock::now());
  if (!id) {
    Response response = ErrorResponse(
        429, "too_many_conversations",
        "the server holds as many conversations as it may; try again when some have ended");
    response.headers.emplace_back("Retry-After", "60");
    return response;
  }
  return JsonResponse(201, {{"id", id->Text()}});
}

Response Api::Message(const Request& request, std::string_view id_text, std::string_view query) {
  const json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    return ErrorResponse(
        400, "bad_json",
        "the body must be a JSON object in UTF-8, such as {\"text\": \"Привет!\"}");
  }
  const auto text = body.find("text");
  if (text == body.end() || !text->is_string()) {
    return ErrorResponse(400, "bad_text", "the body needs \"text\", a string");
  }
  std::string cp1251;
  if (const Status status = AppendWindows1251(text->get_ref<const std::string&>(), cp1251);
      !status) {
    return ErrorResponse(422, "unencodable_text", status.message());
  }
  const auto id = ConversationId::Parse(id_text);
  json answer;
  const bool explain = WantsExplanation(query);
  const bool found = id && conversations_.With(*id, Clock::now(), [&](Conversation& conversation) {
    // Only a request that asks pays for an explanation.
    conversation.SetExplaining(explain ? Explaining::kOn : Explaining::kOff);
    const auto started = Clock::now();
    const std::string reply = conversation.Reply(cp1251);
    const auto took = Clock::now() - started;
    metrics_.CountReply(conversation.LastOutcome(), took);
    std::string utf8;
    AppendUtf8(reply, utf8);
    answer["reply"] = std::move(utf8);
    if (explain) answer["explanation"] = ExplanationJson(conversation.LastExplanation());
  });
  if (!found) return UnknownConversation();
  return JsonResponse(200, answer);
}

Response Api::CloseConversation(std::string_view id_text) {
  const auto id = ConversationId::Parse(id_text);
  if (!id || !conversations_.Close(*id)) return UnknownConversation();
  return Response{204, "", "", {{"Cache-Control", "no-store"}}};
}

Response Api::Health() {
  if (const Status journal = mind_.JournalStatus(); !journal) {
    return JsonResponse(503, {{"status", "failing"},
                              {"message", journal.message()},
                              {"cause", Status::CodeName(journal.code())}});
  }
  return JsonResponse(200, {{"status", "ok"}});
}

}  // namespace chatmind::serve
