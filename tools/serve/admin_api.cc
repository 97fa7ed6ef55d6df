// The admin's part of the API: saving the mind, the list of what it was
// taught, reviews and forgetting, and the admin page. All of it needs the
// admin token, and none of it is served without one.
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "api.h"
#include "chatmind/windows1251.hpp"
#include "page_files.h"
#include "utc_time.h"

namespace chatmind::serve {
namespace {

using nlohmann::json;

// These are the words after kMindPaths that Admin routes; learned also begins the review paths
// "learned/ID/approve" and "learned/ID/reject".
constexpr std::string_view kSave = "save";
constexpr std::string_view kForget = "forget";
constexpr std::string_view kLearned = "learned";

// Time that depends only on the length of what was presented, so that a
// guess learns nothing from how long its refusal took.
bool SameToken(std::string_view expected, std::string_view presented) {
  // A length mismatch sets difference to 1 before the loop, and expected is indexed modulo its
  // size. The loop thus always runs over all of presented without reading past expected: with
  // expected "abc", presented "abcabc" matches byte for byte yet fails on length.
  unsigned char difference = expected.size() == presented.size() ? 0 : 1;
  // An empty token matches nothing, and this return also keeps the modulo below from dividing by
  // zero.
  if (expected.empty()) return false;
  for (std::size_t i = 0; i < presented.size(); ++i) {
    difference = static_cast<unsigned char>(
        difference | (static_cast<unsigned char>(expected[i % expected.size()]) ^
                      static_cast<unsigned char>(presented[i])));
  }
  return difference == 0;
}

Response Unauthorized() {
  Response response = ErrorResponse(401, "unauthorized",
                                    "this needs the admin token: send Authorization: Bearer TOKEN");
  response.headers.emplace_back("WWW-Authenticate", "Bearer");
  return response;
}

Response UnknownPair(std::string_view message) {
  return ErrorResponse(404, "unknown_pair", message);
}

// The mind keeps text in cp1251, while JSON output needs UTF-8.
std::string Utf8(std::string_view cp1251) {
  std::string utf8;
  AppendUtf8(cp1251, utf8);
  return utf8;
}

json PairJson(const TaughtPair& pair) {
  // A time at or before the epoch counts as unknown and goes out as null, and so does an empty
  // conversation.
  const bool dated = pair.time.time_since_epoch().count() > 0;
  return {{"id", pair.id},
          {"key", Utf8(pair.key)},
          {"reply", Utf8(pair.reply)},
          {"state", pair.state == TaughtPair::State::kPending ? "pending" : "learned"},
          {"conversation", pair.conversation.empty() ? json(nullptr) : json(pair.conversation)},
          {"time", dated ? json(tool::Rfc3339(pair.time)) : json(nullptr)}};
}

// A whole decimal number, and nothing else.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  // Used for query values and path ids, so an empty "after=" or "limit=" is refused.
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Response Api::Admin(const Request& request, std::string_view path, std::string_view query) {
  // With no admin token configured, every admin path, the admin page included, answers 404.
  if (!settings_.admin_token) return NotFound();
  // Admin page files are answered here, before the method and token checks below: a GET for them
  // needs a configured token but no Authorization header.
  if (path.starts_with(kAdminPage)) {
    for (const PageFile& file : PageFiles()) {
      if (path != file.path) continue;
      return request.method == "GET" ? PageResponse(file) : MethodNotAllowed("GET");
    }
    return NotFound();
  }
  // What follows "/v1/mind/": "save", "forget", "learned" or
  // "learned/ID/approve" and "learned/ID/reject".
  const std::string_view rest = path.substr(kMindPaths.size());
  std::string_view allowed = "POST";
  // Only listing is a GET; save, forget, approve and reject are all POST.
  if (rest == kLearned) allowed = "GET";
  std::string_view id;
  std::string_view verb;
  // For "learned/42/approve", tail is "42/approve", id is "42" and verb is "approve". "learned/42"
  // leaves verb empty and "learned/42/approve/x" gives verb "approve/x", and both answer 404. The
  // id is not checked here; Review refuses an id that does not parse.
  if (rest.starts_with(std::string(kLearned) + "/")) {
    const std::string_view tail = rest.substr(kLearned.size() + 1);
    id = tail.substr(0, tail.find('/'));
    verb = id.size() < tail.size() ? tail.substr(id.size() + 1) : std::string_view();
    if (verb != "approve" && verb != "reject") return NotFound();
  } else if (rest != kSave && rest != kForget && rest != kLearned) {
    return NotFound();
  }
  // The checks run in the order path, method, token, so a wrong method is answered 405 even
  // without a valid token.
  if (request.method != allowed) return MethodNotAllowed(allowed);
  constexpr std::string_view kBearer = "Bearer ";
  // The scheme prefix is matched exactly, with this capitalization and one space.
  if (!request.authorization.starts_with(kBearer) ||
      !SameToken(*settings_.admin_token, request.authorization.substr(kBearer.size()))) {
    return Unauthorized();
  }
  if (rest == kSave) return Save();
  if (rest == kForget) return Forget(request);
  if (rest == kLearned) return Learned(query);
  return Review(id, verb == "approve");
}

Response Api::Save() {
  if (settings_.mind_path.empty()) {
    return ErrorResponse(409, "read_only",
                         "this server serves the bundled mind, which is never written; start it "
                         "with --mind FILE to learn into a file");
  }
  const auto started = Clock::now();
  // A replica saves when every replica does: at the save's step of the stream.
  const Status saved = replica_ ? replica_->replication.Save() : mind_.Save(settings_.mind_path);
  const auto took = Clock::now() - started;
  // Recorded whether or not the save succeeded.
  metrics_.SetLastSaveDuration(took);
  // On a replica, an I/O error while Redis reports unhealthy goes to StoreUnavailable; an I/O
  // error while Redis is healthy falls through to the 500 below.
  if (replica_ && saved.code() == Status::Code::kIOError && !replica_->replication.Health().ok()) {
    return StoreUnavailable(saved);
  }
  if (!saved.ok()) return ErrorResponse(500, "save_failed", saved);
  return JsonResponse(200,
                      {{"saved", true}, {"seconds", std::chrono::duration<double>(took).count()}});
}

Response Api::Learned(std::string_view query) {
  // Without a limit the page holds kPairsListed pairs, and a given limit must be from 1 to
  // kMostPairsListed.
  std::size_t limit = kPairsListed;
  if (const auto text = QueryValue(query, "limit")) {
    const auto parsed = ParseNumber<std::size_t>(*text);
    if (!parsed || *parsed == 0 || *parsed > kMostPairsListed) {
      return ErrorResponse(
          400, "bad_limit",
          "limit must be a whole number from 1 to " + std::to_string(kMostPairsListed));
    }
    limit = *parsed;
  }
  const std::optional<std::string_view> order = QueryValue(query, "order");
  if (order && order != "oldest" && order != "newest") {
    return ErrorResponse(400, "bad_order", "order must be oldest (the default) or newest");
  }
  // No order means oldest, since an empty optional never equals "newest".
  const bool newest = order == "newest";
  // The cursor is the last id of the page before, in either order.
  std::uint64_t after = 0;
  if (const auto text = QueryValue(query, "after")) {
    const auto parsed = ParseNumber<std::uint64_t>(*text);
    // In newest order a cursor of 0 is refused, while in oldest order 0 is the same as no cursor.
    if (!parsed || (newest && *parsed == 0)) {
      return ErrorResponse(400, "bad_cursor",
                           "after must be a cursor that an earlier page gave as \"next\"");
    }
    after = *parsed;
  }
  const TaughtPage page =
      newest ? mind_.ListTaughtNewest(after, limit) : mind_.ListTaught(after, limit);
  json pairs = json::array();
  for (const TaughtPair& pair : page.pairs) pairs.push_back(PairJson(pair));
  json next = nullptr;
  // The cursor is the id of the last pair on this page, sent as a string, which keeps 64-bit ids
  // exact for clients that read JSON numbers as doubles. It stays null on the last page.
  if (page.more) next = std::to_string(page.pairs.back().id);
  return JsonResponse(
      200, {{"pairs", std::move(pairs)}, {"next", std::move(next)}, {"total", page.total}});
}

Response Api::Review(std::string_view id_text, bool approve) {
  // An id that does not parse answers the same way as an id that no pair has.
  const auto id = ParseNumber<std::uint64_t>(id_text);
  if (!id) return UnknownPair("no pair has the id '" + std::string(id_text) + "'");
  // Approve yields the pair, which the 200 answer returns, while Reject yields only a Status. So
  // `approved` stays empty on reject and also marks which of the two ran.
  std::optional<StatusOr<TaughtPair>> approved;
  if (approve) approved = mind_.Approve(*id);
  const Status status = approved ? approved->status() : mind_.Reject(*id);
  // NotFound is 404, InvalidArgument (the pair is not pending) is 409, and any other failure is
  // 500. A reject succeeds with 204 and no body.
  if (status.code() == Status::Code::kNotFound) return UnknownPair(status.message());
  if (status.code() == Status::Code::kInvalidArgument) {
    return ErrorResponse(409, "not_pending", status.message());
  }
  if (!status.ok()) return ErrorResponse(500, "review_failed", status);
  if (!approved) return Response{204, "", "", {{"Cache-Control", "no-store"}}};
  return JsonResponse(200, PairJson(approved->value()));
}

Response Api::Forget(const Request& request) {
  // Parsed without exceptions: invalid JSON gives a discarded value rather than throwing.
  const json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    return ErrorResponse(400, "bad_json",
                         "the body must be a JSON object in UTF-8, such as {\"key\": \"Привет!\", "
                         "\"reply\": \"Пока.\"}");
  }
  const auto key = body.find("key");
  const auto reply = body.find("reply");
  if (key == body.end() || reply == body.end() || !key->is_string() || !reply->is_string()) {
    return ErrorResponse(400, "bad_text", "the body needs \"key\" and \"reply\", strings");
  }
  std::string key_cp1251;
  std::string reply_cp1251;
  // Key is converted before reply, and the first text with a character cp1251 lacks is reported as
  // 422.
  for (const auto& [text, cp1251] :
       {std::pair{&*key, &key_cp1251}, std::pair{&*reply, &reply_cp1251}}) {
    if (const Status status = AppendWindows1251(text->get_ref<const std::string&>(), *cp1251);
        !status.ok()) {
      return ErrorResponse(422, "unencodable_text", status.message());
    }
  }
  // A replica forgets through its replication, and a lone server forgets in its own mind.
  const StatusOr<std::size_t> forgotten =
      replica_ ? replica_->replication.Forget(key_cp1251, reply_cp1251)
               : mind_.Forget(key_cp1251, reply_cp1251);
  // Unlike Save, any I/O error on a replica goes to StoreUnavailable, whatever the health of
  // Redis.
  if (replica_ && forgotten.status().code() == Status::Code::kIOError) {
    return StoreUnavailable(forgotten.status());
  }
  const Status& status = forgotten.status();
  if (status.code() == Status::Code::kNotFound) return UnknownPair(status.message());
  if (status.code() == Status::Code::kInvalidArgument) {
    return ErrorResponse(400, "bad_pair", status.message());
  }
  if (!status.ok()) return ErrorResponse(500, "forget_failed", status);
  return JsonResponse(200, {{"forgotten", forgotten.value()}});
}

}  // namespace chatmind::serve
