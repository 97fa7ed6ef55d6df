#include "responses.h"

#include <algorithm>

namespace chatmind::serve {

Response JsonResponse(unsigned status, const nlohmann::json& body) {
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
  Response response = ErrorResponse(
      503, failure.code() == Status::Code::kBusy ? "conversation_busy" : "store_unavailable",
      failure);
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

std::optional<std::string_view> QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::string_view parameter = query.substr(0, query.find('&'));
    if (parameter.size() > name.size() && parameter.starts_with(name) &&
        parameter[name.size()] == '=') {
      return parameter.substr(name.size() + 1);
    }
    query.remove_prefix(std::min(parameter.size() + 1, query.size()));
  }
  return std::nullopt;
}

}  // namespace chatmind::serve
