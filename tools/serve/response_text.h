#ifndef CHATMIND_TOOLS_SERVE_RESPONSE_TEXT_H_
#define CHATMIND_TOOLS_SERVE_RESPONSE_TEXT_H_

#include <string>

#include "responses.h"

namespace chatmind::serve {

// Appends `response` to `out` as an HTTP/1.1 response: the status line, the
// server's own fields, the response's, "Connection: close" unless
// `keep_alive`, Content-Length, and the body. One buffer written at once
// costs less than a serializer walking a message's pieces.
void AppendResponseText(const Response& response, bool keep_alive, std::string& out);

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_RESPONSE_TEXT_H_
