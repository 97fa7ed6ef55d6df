/*
 * Writes a Response as the bytes of one HTTP/1.1 response, appended to a caller's string: a status
 * line of three digits and Beast's reason phrase, two fixed fields, the response's content type
 * and own fields in their order, "Connection: close" only when the connection is not kept alive,
 * then Content-Length and the body.
 */
#include "response_text.h"

#include <boost/beast/http/status.hpp>
#include <charconv>
#include <string_view>

namespace chatmind::serve {
namespace {

void AppendField(std::string_view name, std::string_view value, std::string& out) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

void AppendNumber(std::size_t number, std::string& out) {
  // A 64-bit size_t has at most 20 decimal digits, so 24 chars always hold them and to_chars
  // cannot run out of room here.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

void AppendResponseText(const Response& response, bool keep_alive, std::string& out) {
  namespace http = boost::beast::http;
  // Three digits, as a status line has them, whatever the number.
  const unsigned status = response.status;
  // Each digit is taken arithmetically, hundreds, tens, units: 404 gives '4', '0', '4', and 200
  // gives '2', '0', '0'.
  const char code[] = {static_cast<char>('0' + status / 100),
                       static_cast<char>('0' + status / 10 % 10),
                       static_cast<char>('0' + status % 10)};
  out += "HTTP/1.1 ";
  out.append(code, sizeof code);
  out += ' ';
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  out.append(reason.data(), reason.size());
  out += "\r\n";
  AppendField("Server", "chatmind", out);
  AppendField("X-Content-Type-Options", "nosniff", out);
  if (!response.content_type.empty()) AppendField("Content-Type", response.content_type, out);
  for (const auto& [name, value] : response.headers) AppendField(name, value, out);
  if (!keep_alive) AppendField("Connection", "close", out);
  // Content-Length is always written, even for an empty body, since a kept-alive client can only
  // find where this response ends from it.
  out += "Content-Length: ";
  AppendNumber(response.body.size(), out);
  out += "\r\n\r\n";
  out += response.body;
}

}  // namespace chatmind::serve
