// The server writes its answers itself; each must be, byte for byte, what
// Beast's serializer writes for the same message.

#include "response_text.h"

#include <gtest/gtest.h>

#include <boost/beast/http.hpp>
#include <sstream>
#include <string>

namespace chatmind::serve {
namespace {

namespace http = boost::beast::http;

// Builds the same message through Beast as HTTP/1.1 (the 11), with Server and
// X-Content-Type-Options on every response, Content-Type only when non-empty, then the response's
// own fields. prepare_payload sets Content-Length from the body, and keep_alive(false) adds
// Connection: close.
std::string BeastText(const Response& response, bool keep_alive) {
  http::response<http::string_body> message(static_cast<http::status>(response.status), 11);
  message.set(http::field::server, "chatmind");
  message.set("X-Content-Type-Options", "nosniff");
  if (!response.content_type.empty()) message.set(http::field::content_type, response.content_type);
  for (const auto& [name, value] : response.headers) message.set(name, value);
  message.body() = response.body;
  message.keep_alive(keep_alive);
  message.prepare_payload();
  std::ostringstream text;
  text << message;
  return text.str();
}

TEST(ResponseTextTest, WritesWhatBeastWrites) {
  struct Case {
    const char* name;
    Response response;
    bool keep_alive;
  };
  // The cases cover an empty content type with status 204, several fields, a status with no reason
  // phrase, and a 70000-byte body.
  const Case cases[] = {
      {"reply",
       {200, "application/json", "{\"reply\":\"Привет!\"}", {{"Cache-Control", "no-store"}}},
       true},
      {"reply on a closing connection", {200, "application/json", "{}", {}}, false},
      {"no content", {204, "", "", {{"Cache-Control", "no-store"}}}, true},
      {"several fields",
       {405, "application/json", "{}", {{"Cache-Control", "no-store"}, {"Allow", "POST"}}},
       true},
      {"too many", {429, "application/json", "{}", {{"Retry-After", "60"}}}, false},
      {"status without a reason phrase", {299, "text/plain", "x", {}}, true},
      {"large body", {200, "text/html", std::string(70000, 'a'), {}}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The text starts non-empty, which shows that AppendResponseText appends and leaves earlier
    // bytes alone.
    std::string text = "left before";
    AppendResponseText(test.response, test.keep_alive, text);
    EXPECT_EQ(text, "left before" + BeastText(test.response, test.keep_alive));
  }
}

}  // namespace
}  // namespace chatmind::serve
