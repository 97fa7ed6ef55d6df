#include "api.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>

#include "chatmind/windows1251.hpp"
#include "explanation_json.h"
#include "page_files.h"

namespace chatmind::serve {
namespace {

using nlohmann::json;

constexpr std::string_view kConversations = "/v1/conversations";
constexpr std::string_view kMessages = "/messages";
constexpr std::string_view kJson = "application/json";

Response JsonResponse(unsigned status, const json& body) {
  Response response{status,
                    std::string(kJson),
                    body.dump(-1, ' ', false, json::error_handler_t::replace),
                    {{"Cache-Control", "no-store"}}};
  return response;
}

Response MethodNotAllowed(std::string_view allowed) {
  Response response =
      ErrorResponse(405, "method_not_allowed", "this path takes only " + std::string(allowed));
  response.headers.emplace_back("Allow", allowed);
  return response;
}

Response NotFound() { return ErrorResponse(404, "not_found", "there is nothing at this path"); }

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

// Time that depends only on the length of what was presented, so that a
// guess learns nothing from how long its refusal took.
bool SameToken(std::string_view expected, std::string_view presented) {
  unsigned char difference = expected.size() == presented.size() ? 0 : 1;
  if (expected.empty()) return false;
  for (std::size_t i = 0; i < presented.size(); ++i) {
    difference = static_cast<unsigned char>(
        difference | (static_cast<unsigned char>(expected[i % expected.size()]) ^
                      static_cast<unsigned char>(presented[i])));
  }
  return difference == 0;
}

bool WantsExplanation(std::string_view query) {
  while (!query.empty()) {
    const std::string_view parameter = query.substr(0, query.find('&'));
    if (parameter == "explain=1" || parameter == "explain=true") return true;
    query.remove_prefix(std::min(parameter.size() + 1, query.size()));
  }
  return false;
}

}  // namespace

Response ErrorResponse(unsigned status, std::string_view code, std::string_view message) {
  return JsonResponse(status, {{"error", {{"code", code}, {"message", message}}}});
}

Response ErrorResponse(unsigned status, std::string_view code, const Status& failure) {
  return JsonResponse(status, {{"error",
                                {{"code", code},
                                 {"message", failure.message()},
                                 {"cause", Status::CodeName(failure.code())}}}});
}

Api::Api(Mind& mind, ConversationStore& conversations, Metrics& metrics, ApiSettings settings)
    : mind_(mind),
      conversations_(conversations),
      metrics_(metrics),
      settings_(std::move(settings)) {}

bool Api::Blocks(const Request& request) {
  return request.target.substr(0, request.target.find('?')) == "/v1/mind/save";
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
  for (const PageFile& file : PageFiles()) {
    if (path != file.path) continue;
    if (method != "GET") return MethodNotAllowed("GET");
    return Response{200,
                    std::string(file.content_type),
                    std::string(file.body),
                    {{"Cache-Control", "no-cache"},
                     {"Content-Security-Policy",
                      "default-src 'none'; script-src 'self'; style-src 'self'; connect-src "
                      "'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
                      "frame-ancestors 'none'"}}};
  }
  if (path == "/healthz") return method == "GET" ? Health() : MethodNotAllowed("GET");
  if (path == "/metrics") {
    if (method != "GET") return MethodNotAllowed("GET");
    return Response{200,
                    "text/plain; version=0.0.4; charset=utf-8",
                    metrics_.Text(conversations_.size()),
                    {{"Cache-Control", "no-store"}}};
  }
  if (path == "/v1/mind/save") {
    if (!settings_.admin_token) return NotFound();
    return method == "POST" ? Save(request) : MethodNotAllowed("POST");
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

Response Api::Save(const Request& request) {
  constexpr std::string_view kBearer = "Bearer ";
  const std::string_view authorization = request.authorization;
  if (!authorization.starts_with(kBearer) ||
      !SameToken(*settings_.admin_token, authorization.substr(kBearer.size()))) {
    Response response = ErrorResponse(401, "unauthorized",
                                      "saving needs the admin token: Authorization: Bearer TOKEN");
    response.headers.emplace_back("WWW-Authenticate", "Bearer");
    return response;
  }
  if (settings_.mind_path.empty()) {
    return ErrorResponse(409, "read_only",
                         "this server serves the bundled mind, which is never written; start it "
                         "with --mind FILE to learn into a file");
  }
  const auto started = Clock::now();
  const Status saved = mind_.Save(settings_.mind_path);
  const auto took = Clock::now() - started;
  metrics_.SetLastSaveDuration(took);
  if (!saved) return ErrorResponse(500, "save_failed", saved);
  return JsonResponse(200,
                      {{"saved", true}, {"seconds", std::chrono::duration<double>(took).count()}});
}

}  // namespace chatmind::serve
