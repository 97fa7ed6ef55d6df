/*
 * Builds the answers the API gives alike as Response values: JSON bodies that must not be cached,
 * errors in one {"error": …} shape, 503s that ask for a retry, a 405 naming the allowed methods,
 * and page files under a strict Content-Security-Policy. Two helpers sit beside them: a JSON
 * string escaper for code that writes JSON by hand, and a lookup of one query parameter.
 */
#include "responses.h"

#include <algorithm>

namespace chatmind::serve {

Response JsonResponse(unsigned status, const nlohmann::json& body) {
  // dump(-1) writes compact JSON; ensure_ascii false keeps UTF-8 as it is, and
  // error_handler_t::replace puts U+FFFD in place of invalid UTF-8 where nlohmann would otherwise
  // throw.
  return Response{status,
                  "application/json",
                  body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  {{"Cache-Control", "no-store"}}};
}

Response ErrorResponse(unsigned status, std::string_view code, std::string_view message) {
  return JsonResponse(status, {{"error", {{"code", code}, {"message", message}}}});
}

Response ErrorResponse(unsigned status, std::string_view code, const Status& failure) {
  return JsonResponse(status, {{"error",
                                {{"code", code},
                                 {"message", failure.message()},
                                 {"cause", Status::CodeName(failure.code())}}}});
}

Response StoreUnavailable(const Status& failure) {
  // Only Status::Code::kBusy becomes conversation_busy; every other failure, Redis's included, is
  // store_unavailable, both with status 503.
  Response response = ErrorResponse(
      503, failure.code() == Status::Code::kBusy ? "conversation_busy" : "store_unavailable",
      failure);
  // Added after ErrorResponse, so the response carries Cache-Control: no-store first and then
  // Retry-After.
  response.headers.emplace_back("Retry-After", "1");
  return response;
}

Response MethodNotAllowed(std::string_view allowed) {
  Response response =
      ErrorResponse(405, "method_not_allowed", "this path takes only " + std::string(allowed));
  response.headers.emplace_back("Allow", allowed);
  return response;
}

Response NotFound() { return ErrorResponse(404, "not_found", "there is nothing at this path"); }

// no-cache lets a browser keep a page file but makes it check again before each use.
Response PageResponse(const PageFile& file) {
  return Response{200,
                  std::string(file.content_type),
                  std::string(file.body),
                  {{"Cache-Control", "no-cache"},
                   {"Content-Security-Policy",
                    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src "
                    "'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
                    "frame-ancestors 'none'"}}};
}

void AppendJsonString(std::string_view utf8, std::string& out) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs of bytes that need no escape, nearly all of them, are copied whole.
  std::size_t plain = 0;
  // Every byte at or above 0x20 other than '"' and '\\' passes unchanged, DEL and all bytes of
  // multibyte UTF-8 among them; only the rest end the plain run.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    // The run before the byte to escape is flushed first, and `plain` moves past that byte, so
    // each byte is written once.
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
  }
  // The run after the last escape, or the whole input when nothing needed one.
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

// The first parameter named exactly `name` and followed by '=' wins; its value is returned without
// percent-decoding. With query "names=a&name=b" and name "name", the first fails since 's' follows
// the name, and "b" is returned; "name=" gives an empty value, a bare "name" gives nothing.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    // With no '&' left, find gives npos and substr takes the rest of the query.
    const std::string_view parameter = query.substr(0, query.find('&'));
    if (parameter.size() > name.size() && parameter.starts_with(name) &&
        parameter[name.size()] == '=') {
      return parameter.substr(name.size() + 1);
    }
    // For the last parameter, size + 1 is one past the end; min keeps remove_prefix inside the
    // query and ends the loop.
    query.remove_prefix(std::min(parameter.size() + 1, query.size()));
  }
  return std::nullopt;
}

}  // namespace chatmind::serve
