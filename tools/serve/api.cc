/*
 * Answers the chat server's HTTP requests. Both Handle overloads go through Answer, which runs
 * Route and turns any exception into a 500. Route splits the target into path and query, refuses
 * non-JSON POST bodies, and sends each path to the admin part, the page files, health, metrics or
 * the conversation handlers. A message is read by MessageReader, converted to cp1251, answered by
 * Say into a Line, and turned into a response by Said, which also counts it. On a replica the
 * conversation lives in a shared store and the reply comes through a callback, so Route returns
 * nothing and Answer does not respond.
 */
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

// A 429 that asks the client to retry after 60 seconds.
Response TooManyConversations() {
  Response response = ErrorResponse(
      429, "too_many_conversations",
      "the server holds as many conversations as it may; try again when some have ended");
  response.headers.emplace_back("Retry-After", "60");
  return response;
}

Response UnknownConversation() {
  return ErrorResponse(404, "unknown_conversation",
                       "no such conversation is open: it was closed, it expired, or the server "
                       "restarted without it");
}

// The media type without parameters, lowercased.
std::string MediaType(std::string_view content_type) {
  // Example: " Application/JSON ; charset=utf-8" becomes "application/json". Only spaces are
  // trimmed, and only ASCII letters are lowercased.
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && content_type.back() == ' ') content_type.remove_suffix(1);
  while (!content_type.empty() && content_type.front() == ' ') content_type.remove_prefix(1);
  std::string type(content_type);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return type;
}

// {"reply": …}, the answer to nearly every request, without building an
// object to write it.
Response ReplyResponse(std::string_view utf8) {
  std::string body = "{\"reply\":";
  // Leaves a little room beyond the text for quoting, escapes and the closing brace.
  body.reserve(body.size() + utf8.size() + 16);
  AppendJsonString(utf8, body);
  body += '}';
  return Response{200, std::string(kJson), std::move(body), {{"Cache-Control", "no-store"}}};
}

// Reads a message's body as it is parsed, keeping only its "text": the
// body is parsed for every reply, and a document of it would be built and
// thrown away each time. As in a document, the last "text" counts.
class MessageReader {
 public:
  bool is_object() const { return object_; }
  // The text, or nothing when the object has no "text" that is a string.
  const std::optional<std::string>& text() const { return text_; }

  // Every scalar value goes through Value, which clears at_text_. A non-string "text" therefore
  // leaves text_ empty, because key() already reset it.
  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(json::number_integer_t) { return Value(); }
  bool number_unsigned(json::number_unsigned_t) { return Value(); }
  bool number_float(json::number_float_t, const std::string&) { return Value(); }
  bool binary(json::binary_t&) { return Value(); }
  // Only a string directly inside the top-level object, right after the key "text", is kept;
  // strings in nested objects or arrays sit at depth 2 or more.
  bool string(std::string& value) {
    if (depth_ == 1 && at_text_) text_ = std::move(value);
    return Value();
  }
  bool start_object(std::size_t) { return Start(true); }
  bool start_array(std::size_t) { return Start(false); }
  bool end_object() { return End(); }
  bool end_array() { return End(); }
  // Each top-level "text" key resets text_, so {"text": "a", "text": 5} ends with no text, as a
  // document's last value would.
  bool key(std::string& name) {
    if (depth_ == 1) {
      at_text_ = name == "text";
      if (at_text_) text_.reset();
    }
    return true;
  }
  // Returning false stops the parse, so sax_parse returns false for malformed JSON.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool Value() {
    at_text_ = false;
    return true;
  }
  bool Start(bool object) {
    // The outermost value decides is_object, so a top-level array or scalar leaves object_ false.
    if (depth_ == 0) object_ = object;
    // Starting a nested value counts as the value of the pending key, so {"text": {...}} keeps no
    // text.
    Value();
    ++depth_;
    return true;
  }
  bool End() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool object_ = false;
  bool at_text_ = false;  // the value that comes next is the object's "text"
  std::optional<std::string> text_;
};

// Only "1" and "true" ask for an explanation; any other value, or no explain at all, means none.
bool WantsExplanation(std::string_view query) {
  const std::optional<std::string_view> explain = QueryValue(query, "explain");
  return explain == "1" || explain == "true";
}

}  // namespace

// mind, conversations and metrics are kept as references, so the caller must keep them alive as
// long as the Api.
Api::Api(Mind& mind, ConversationStore& conversations, Metrics& metrics, ApiSettings settings,
         std::optional<Replica> replica)
    : mind_(mind),
      conversations_(conversations),
      metrics_(metrics),
      settings_(std::move(settings)),
      replica_(replica) {}

// True for every POST under kMindPaths (save, forget, approve, reject) and false for the GET list;
// the path is compared without its query.
bool Api::Blocks(const Request& request) {
  // Saves and forgetting rebuild the mind; reviews sync the journal.
  const std::string_view path = request.target.substr(0, request.target.find('?'));
  return request.method == "POST" && path.starts_with(kMindPaths);
}

// Passes no Redis commands and returns whatever respond received. A response that Route hands back
// reaches respond before Answer returns.
Response Api::Handle(const Request& request) {
  Response response;
  Answer(request, nullptr, [&response](Response answer) { response = std::move(answer); });
  return response;
}

void Api::Handle(const Request& request, const Respond& respond) {
  // Redis commands of the calling thread are fetched only on a replica; a lone server needs none.
  Answer(request, replica_ ? AsyncRedisCommands::OfThisThread() : nullptr, respond);
}

// A Route that returns nothing has arranged for respond to be called later, so Answer calls it
// only when there is a response.
void Api::Answer(const Request& request, AsyncRedisCommands* redis, const Respond& respond) {
  std::optional<Response> response;
  try {
    response = Route(request, redis, respond);
  } catch (...) {
    response = Failure(std::current_exception());
  }
  if (response) respond(std::move(*response));
}

// Rethrown only to tell the kinds apart: running out of memory gets a fixed message, a standard
// exception its what() text, and anything else a generic one.
Response Api::Failure(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return ErrorResponse(500, "internal", "the server ran out of memory for this request");
  } catch (const std::exception& error) {
    return ErrorResponse(500, "internal", error.what());
  } catch (...) {
    return ErrorResponse(500, "internal", "the request failed");
  }
}

std::optional<Response> Api::Route(const Request& request, AsyncRedisCommands* redis,
                                   const Respond& respond) {
  const std::size_t question = request.target.find('?');
  const std::string_view path = request.target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : request.target.substr(question + 1);
  const std::string_view method = request.method;

  // Checked before any routing, so a POST with a non-JSON body gets 415 even on a path that does
  // not exist. An empty POST body needs no Content-Type.
  if (method == "POST" && !request.body.empty() && MediaType(request.content_type) != kJson) {
    return ErrorResponse(415, "unsupported_media_type",
                         "send the body as JSON, with Content-Type: application/json");
  }
  // Admin paths come before the page files, so pages under kAdminPage are served only through
  // Admin and its token rule.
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
    // The conversation count comes from the shared store on a replica and from the local store
    // otherwise.
    return Response{
        200,
        "text/plain; version=0.0.4; charset=utf-8",
        metrics_.Text(replica_ ? replica_->conversations.size() : conversations_.size()),
        {{"Cache-Control", "no-store"}}};
  }
  if (path == kConversations) {
    return method == "POST" ? OpenConversation(request) : MethodNotAllowed("POST");
  }
  // Past the exact match above, a path that starts with kConversations is longer than it, so the
  // index is in range; "/v1/conversationsX" is 404.
  if (!path.starts_with(kConversations) || path[kConversations.size()] != '/') return NotFound();
  std::string_view id = path.substr(kConversations.size() + 1);
  // "/v1/conversations/ab/messages" gives id "ab"; a slash left in the id, as in
  // "/v1/conversations/a/b/messages", is 404.
  if (id.ends_with(kMessages)) {
    id.remove_suffix(kMessages.size());
    if (id.find('/') != std::string_view::npos) return NotFound();
    if (method != "POST") return MethodNotAllowed("POST");
    return Message(request, id, query, redis, respond);
  }
  // What remains names a conversation itself, which only DELETE closes.
  if (id.find('/') != std::string_view::npos) return NotFound();
  return method == "DELETE" ? CloseConversation(id) : MethodNotAllowed("DELETE");
}

Response Api::OpenConversation(const Request& request) {
  // Nothing is read from the body yet, but what is sent must be what a
  // later version could read: an object.
  if (!request.body.empty() && !json::parse(request.body, nullptr, false).is_object()) {
    return ErrorResponse(400, "bad_json", "the body must be empty or a JSON object in UTF-8");
  }
  if (replica_) return OpenShared();
  const auto id = conversations_.Open(Clock::now());
  // Open gives nothing when the store holds as many conversations as it may.
  if (!id) return TooManyConversations();
  return JsonResponse(201, {{"id", id->Text()}});
}

// A line posted to a conversation, and what its reply came to.
struct Api::Line {
  // The line as the mind reads it.
  std::string cp1251;
  bool explain = false;
  std::string utf8;
  // Filled only when explain is set.
  json explanation;
  // A replica may reply more than once (SharedConversations::With): only
  // the last reply counts.
  ReplyOutcome outcome{};
  // How long Reply alone took, for the metrics.
  Clock::duration took{};
};

std::optional<Response> Api::Message(const Request& request, std::string_view id_text,
                                     std::string_view query, AsyncRedisCommands* redis,
                                     const Respond& respond) {
  MessageReader body;
  // The body is checked before the conversation id, so a malformed body is 400 even for an unknown
  // conversation.
  if (!json::sax_parse(request.body, &body) || !body.is_object()) {
    return ErrorResponse(
        400, "bad_json",
        "the body must be a JSON object in UTF-8, such as {\"text\": \"Привет!\"}");
  }
  if (!body.text()) return ErrorResponse(400, "bad_text", "the body needs \"text\", a string");
  // Shared because on a replica the callbacks below keep using it after Message has returned.
  auto line = std::make_shared<Line>();
  if (const Status status = AppendWindows1251(*body.text(), line->cp1251); !status) {
    return ErrorResponse(422, "unencodable_text", status.message());
  }
  line->explain = WantsExplanation(query);
  const auto id = ConversationId::Parse(id_text);
  if (!id) return UnknownConversation();
  if (!replica_) {
    const auto say = [&](Conversation& conversation) { Say(*line, conversation); };
    // With runs say only when the conversation is open, and gives false when it is unknown or
    // expired.
    if (!conversations_.With(*id, Clock::now(), say)) return UnknownConversation();
    return Said(*line);
  }
  // The first callback replies; the second gets whether the conversation was open, or what was
  // thrown, and sends the response itself. Its exceptions are caught here, because Answer's try no
  // longer surrounds it.
  replica_->conversations.With(
      *id, [this, line](Conversation& conversation) { Say(*line, conversation); }, redis,
      [this, line, respond](StatusOr<bool> open, std::exception_ptr thrown) {
        respond([&]() -> Response {
          try {
            if (thrown) std::rethrow_exception(thrown);
            if (!open.ok()) return StoreUnavailable(open.status());
            if (!open.value()) return UnknownConversation();
            return Said(*line);
          } catch (...) {
            return Failure(std::current_exception());
          }
        }());
      });
  // The callback above responds, so Answer gets nothing to send.
  return std::nullopt;
}

void Api::Say(Line& line, Conversation& conversation) {
  // Only a request that asks pays for an explanation.
  conversation.SetExplaining(line.explain ? Explaining::kOn : Explaining::kOff);
  const auto started = Clock::now();
  const std::string reply = conversation.Reply(line.cp1251);
  // Only Reply is timed, not the conversions around it.
  line.took = Clock::now() - started;
  line.outcome = conversation.LastOutcome();
  // Cleared because a replica may run Say again for the same line.
  line.utf8.clear();
  AppendUtf8(reply, line.utf8);
  if (!line.explain) return;
  line.explanation = ExplanationJson(conversation.LastExplanation());
  // A replica's conversation hands the pair it taught to the stream, and
  // the reply is sent once Redis holds it: for the client, this line
  // taught it.
  if (const TaughtPair* pair = conversation.LastShared()) {
    std::string taught_key;
    std::string taught_reply;
    AppendUtf8(pair->key, taught_key);
    AppendUtf8(pair->reply, taught_reply);
    line.explanation["learned"] = {{"key", std::move(taught_key)},
                                   {"reply", std::move(taught_reply)}};
  }
}

Response Api::Said(Line& line) {
  // Counted here, once per response, rather than in Say, which a replica may run more than once.
  metrics_.CountReply(line.outcome, line.took);
  if (line.explain) {
    return JsonResponse(
        200, {{"reply", std::move(line.utf8)}, {"explanation", std::move(line.explanation)}});
  }
  // The common case skips building a JSON object.
  return ReplyResponse(line.utf8);
}

Response Api::CloseConversation(std::string_view id_text) {
  const auto id = ConversationId::Parse(id_text);
  if (!id) return UnknownConversation();
  if (replica_) return CloseShared(*id);
  if (!conversations_.Close(*id)) return UnknownConversation();
  return Response{204, "", "", {{"Cache-Control", "no-store"}}};
}

Response Api::OpenShared() {
  // A store failure goes to StoreUnavailable, and an empty id means the store is full, which is a
  // 429.
  const StatusOr<std::optional<ConversationId>> id = replica_->conversations.Open();
  if (!id.ok()) return StoreUnavailable(id.status());
  if (!id.value()) return TooManyConversations();
  return JsonResponse(201, {{"id", id.value()->Text()}});
}

Response Api::CloseShared(const ConversationId& id) {
  const StatusOr<bool> closed = replica_->conversations.Close(id);
  if (!closed.ok()) return StoreUnavailable(closed.status());
  if (!closed.value()) return UnknownConversation();
  return Response{204, "", "", {{"Cache-Control", "no-store"}}};
}

Response Api::Health() {
  // The journal's status is checked first. A Redis failure becomes the reported failure only when
  // the journal is fine, though "redis" still shows "down".
  Status failing = mind_.JournalStatus();
  json health = {{"status", "ok"}};
  // A replica also reports Redis, how far behind it is and what it has taken, whether or not it is
  // failing.
  if (replica_) {
    const Status redis = replica_->replication.Health();
    if (failing.ok()) failing = redis;
    health["redis"] = redis.ok() ? "up" : "down";
    health["behind_seconds"] = metrics_.BehindSeconds();
    health["taken"] = replica_->replication.Taken().Text();
  }
  // Any failure answers 503 with its message and the name of its code.
  if (!failing.ok()) {
    health["status"] = "failing";
    health["message"] = failing.message();
    health["cause"] = Status::CodeName(failing.code());
    return JsonResponse(503, health);
  }
  return JsonResponse(200, health);
}

}  // namespace chatmind::serve
