#ifndef CHATMIND_TOOLS_SERVE_HTTP_SERVER_H_
#define CHATMIND_TOOLS_SERVE_HTTP_SERVER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "api.h"
#include "chatmind/status.hpp"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace chatmind::serve {

// What a client may send and how long it may take: nobody holds the server
// with a slow or endless request.
struct HttpLimits {
  std::size_t max_header = 8 * 1024;  // request line and header fields
  std::size_t max_body = 64 * 1024;
  std::chrono::seconds request_timeout{10};  // from a request's first byte to its last
  std::chrono::seconds idle_timeout{60};     // an open connection with no request
};

// HTTP/1.1 with keep-alive over asynchronous I/O: a small pool of threads
// serves every connection, so an idle one costs memory, not a thread.
class HttpServer {
 public:
  // `api` must outlive the server.
  HttpServer(Api& api, HttpLimits limits);
  ~HttpServer();

  // Listens at the IP address `host` and `port`; port 0 picks a free one.
  Status Listen(const std::string& host, std::uint16_t port);

  // The chat page's URL, e.g. "http://127.0.0.1:8080/".
  std::string Url() const;

  // What each worker thread does first, with the I/O context it runs:
  // what it returns is kept until the thread ends, after the context has
  // stopped (a replica's connection to Redis, for that thread's requests).
  using WorkerStart = std::function<std::shared_ptr<void>(boost::asio::io_context&)>;

  // Serves on `threads` threads, calling `tick` about once a second on one
  // of them, until SIGINT or SIGTERM. Then it stops accepting, answers
  // requests that come after on open connections with 503, waits for the
  // requests in flight (at most the request timeout), and returns.
  void Run(std::size_t threads, std::function<void()> tick, WorkerStart start_worker = nullptr);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_HTTP_SERVER_H_
