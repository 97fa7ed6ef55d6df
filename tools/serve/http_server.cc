#include "http_server.h"

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "response_text.h"

namespace chatmind::serve {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// A connection's I/O names its context's executor itself: the type-erased
// default costs a copy and a call through a table at every operation.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Stream = beast::basic_stream<tcp, Executor>;

// A connection closed after an error answer reads what the client still
// sends for this long, at most so many bytes, so that closing does not
// reset the connection before the client has read the answer.
constexpr auto kLinger = std::chrono::seconds(1);
constexpr std::size_t kMostLingered = 1 << 20;
constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kKeptOutput = 16 * 1024;

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

// What every connection shares with the server.
struct Shared {
  Api& api;
  const HttpLimits limits;
  // Requests that may take long (a save) run here, never on an I/O thread.
  asio::thread_pool& blocking;
  std::atomic<bool> stopping{false};
  // Requests whose header has arrived and whose answer is not yet sent.
  std::atomic<std::size_t> in_flight{0};
};

// One connection: requests read one after another, each answered before
// the next is read. Every handler runs on the one thread of its context.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Socket&& socket, Shared& shared) : stream_(std::move(socket)), shared_(shared) {}
  ~Session() { EndRequest(); }

  void Start() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&Session::AwaitRequest, shared_from_this()));
  }

 private:
  // An idle connection may wait `idle_timeout` for a request; from its first
  // byte, the whole request must come within `request_timeout`.
  void AwaitRequest() {
    if (shared_.stopping) return Close();
    if (buffer_.size() > 0) return ReadHeader();
    stream_.expires_after(shared_.limits.idle_timeout);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            beast::bind_front_handler(&Session::OnFirstBytes, shared_from_this()));
  }

  void OnFirstBytes(beast::error_code error, std::size_t size) {
    if (error) return Close();
    buffer_.commit(size);
    ReadHeader();
  }

  // A request nearly always arrives whole with its first bytes: it is then
  // parsed from the buffer at once, and only a part still to come is read
  // asynchronously, which would otherwise post its completion and arm the
  // timer for every request.
  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(shared_.limits.max_header));
    parser_->body_limit(shared_.limits.max_body);
    stream_.expires_after(shared_.limits.request_timeout);
    beast::error_code error;
    if (ParseBuffered(error)) return OnHeader(error, 0);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
  }

  // Feeds the parser what the buffer holds: the header alone, or the whole
  // request once the parser is eager. False when more must be read first.
  bool ParseBuffered(beast::error_code& error) {
    error = {};
    if (!parser_->is_done()) buffer_.consume(parser_->put(buffer_.data(), error));
    if (error == http::error::need_more) {
      error = {};
      return false;
    }
    return error || (parser_->eager() ? parser_->is_done() : parser_->is_header_done());
  }

  void OnHeader(beast::error_code error, std::size_t) {
    if (error) return Fail(error);
    BeginRequest();
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      continue_.emplace(http::status::continue_, parser_->get().version());
      http::async_write(stream_, *continue_,
                        beast::bind_front_handler(&Session::OnContinue, shared_from_this()));
      return;
    }
    ReadBody();
  }

  void OnContinue(beast::error_code error, std::size_t) {
    if (error) return Close();
    ReadBody();
  }

  void ReadBody() {
    parser_->eager(true);
    beast::error_code error;
    if (ParseBuffered(error)) return OnRequest(error, 0);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRequest, shared_from_this()));
  }

  void OnRequest(beast::error_code error, std::size_t) {
    if (error) return Fail(error);
    const auto& message = parser_->get();
    request_ = Request{View(message.method_string()), View(message.target()),
                       View(message[http::field::content_type]),
                       View(message[http::field::authorization]), message.body()};
    keep_alive_ = message.keep_alive();
    if (!admitted_) {
      return Write(ErrorResponse(503, "shutting_down", "the server is shutting down"));
    }
    if (!Api::Blocks(request_)) {
      // At once, or once Redis answered a replica on this thread.
      return shared_.api.Handle(request_, [self = shared_from_this()](Response response) {
        self->Write(std::move(response));
      });
    }
    stream_.expires_never();
    asio::post(shared_.blocking, [self = shared_from_this()] {
      Response response = self->shared_.api.Handle(self->request_);
      asio::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        self->Write(std::move(response));
      });
    });
  }

  // A request that could not be read: answered when the client can still
  // take an answer, then the connection is closed, since what follows in
  // it cannot be trusted to start a request.
  void Fail(beast::error_code error) {
    keep_alive_ = false;
    if (error == http::error::header_limit) {
      return Write(ErrorResponse(431, "headers_too_large",
                                 "the request's header is longer than the server takes"));
    }
    if (error == http::error::body_limit) {
      return Write(ErrorResponse(413, "body_too_large",
                                 "the request's body is longer than the server takes"));
    }
    if (error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
      return Write(ErrorResponse(400, "bad_request", "this is not a well-formed HTTP/1.1 request"));
    }
    Close();
  }

  void Write(Response response) {
    keep_alive_ = keep_alive_ && !shared_.stopping;
    out_.clear();
    AppendResponseText(response, keep_alive_, out_);
    // Most answers fit in the socket's buffer: sent at once, they need no
    // timer and no operation in flight. What does not fit goes out
    // asynchronously, within the timeout.
    std::size_t sent = 0;
    if (stream_.socket().non_blocking()) {
      beast::error_code error;
      sent = stream_.socket().write_some(asio::buffer(out_), error);
      if (error && error != asio::error::would_block) return OnWrite(error, 0);
      if (sent == out_.size()) return OnWrite(error, sent);
    }
    stream_.expires_after(shared_.limits.request_timeout);
    asio::async_write(stream_, asio::buffer(out_) + sent,
                      beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code error, std::size_t) {
    EndRequest();
    // A page's answer is large, an idle connection keeps nothing of it.
    if (out_.capacity() > kKeptOutput) std::string().swap(out_);
    if (error || !keep_alive_) return Close();
    parser_.reset();
    // Requests sent ahead are answered from the buffer without reading;
    // posting the next one keeps a long pipeline from deepening the stack.
    if (buffer_.size() > 0) {
      return asio::post(stream_.get_executor(),
                        beast::bind_front_handler(&Session::AwaitRequest, shared_from_this()));
    }
    AwaitRequest();
  }

  void BeginRequest() {
    counted_ = true;
    shared_.in_flight.fetch_add(1);
    admitted_ = !shared_.stopping;
  }

  void EndRequest() {
    if (counted_) shared_.in_flight.fetch_sub(1);
    counted_ = false;
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLinger);
    Linger();
  }

  void Linger() {
    buffer_.consume(buffer_.size());
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](beast::error_code error, std::size_t size) {
                              self->lingered_ += size;
                              if (error || self->lingered_ > kMostLingered) {
                                self->stream_.close();
                                return;
                              }
                              self->buffer_.commit(size);
                              self->Linger();
                            });
  }

  Stream stream_;
  Shared& shared_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::empty_body>> continue_;
  std::string out_;          // the answer being written
  Request request_;          // views into *parser_
  bool keep_alive_ = false;  // the request's, then the answer's
  bool counted_ = false;     // whether this request is in `in_flight`
  bool admitted_ = false;    // whether it arrived before the server began to stop
  std::size_t lingered_ = 0;
};

}  // namespace

// Each worker thread runs an I/O context of its own, whose connections
// only it serves: a connection's handlers never run at once and need no
// strand, and no two threads contend for one queue. Accepting, signals and
// the ticks run on the control context of the thread that called Run, so
// that a burst of new connections is accepted at once, not after the
// handlers of every busy connection.
class HttpServer::Impl {
 public:
  Impl(Api& api, HttpLimits limits)
      : shared_{api, limits, blocking_},
        acceptor_(control_),
        signals_(control_, SIGINT, SIGTERM),
        ticker_(control_),
        pause_(control_),
        drain_(control_) {}

  Status Listen(const std::string& host, std::uint16_t port) {
    const std::string address = (host.find(':') == std::string::npos ? host : "[" + host + "]") +
                                ":" + std::to_string(port);
    beast::error_code error;
    const auto ip = asio::ip::make_address(host, error);
    if (error)
      return Status::InvalidArgument("cannot listen at '" + address + "': not an IP address");
    const tcp::endpoint endpoint(ip, port);
    acceptor_.open(endpoint.protocol(), error);
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
      return Status::FromSystemError("cannot listen at '" + address + "': " + error.message(),
                                     std::error_code(error.value(), std::system_category()));
    }
    return Status();
  }

  std::string Url() const {
    const tcp::endpoint endpoint = acceptor_.local_endpoint();
    asio::ip::address address = endpoint.address();
    // An address of every interface is reached through the loopback one.
    if (address.is_unspecified()) {
      address = address.is_v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                                : asio::ip::address(asio::ip::address_v4::loopback());
    }
    const std::string host =
        address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return "http://" + host + ":" + std::to_string(endpoint.port()) + "/";
  }

  void Run(std::size_t threads, std::function<void()> tick, const WorkerStart& start_worker) {
    tick_ = std::move(tick);
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
      workers_.push_back(std::make_unique<Worker>());
    }
    Accept();
    Tick();
    signals_.async_wait([this](beast::error_code error, int) {
      if (!error) Stop();
    });
    std::vector<std::thread> pool;
    for (auto& worker : workers_) {
      pool.emplace_back([&context = worker->context, &start_worker] {
        const std::shared_ptr<void> kept = start_worker ? start_worker(context) : nullptr;
        context.run();
      });
    }
    control_.run();
    for (auto& worker : workers_) worker->context.stop();
    for (std::thread& thread : pool) thread.join();
    blocking_.join();
  }

 private:
  struct Worker {
    asio::io_context context{1};
    // Keeps the context running while it has no connection.
    asio::executor_work_guard<asio::io_context::executor_type> work =
        asio::make_work_guard(context);
  };

  void Accept() {
    asio::io_context& worker = workers_[next_worker_++ % workers_.size()]->context;
    acceptor_.async_accept(worker.get_executor(), [this](beast::error_code error, Socket socket) {
      if (!acceptor_.is_open()) return;
      if (error) {
        // Out of descriptors, most likely: wait for some to be freed rather
        // than spin.
        pause_.expires_after(std::chrono::milliseconds(50));
        pause_.async_wait([this](beast::error_code waited) {
          if (!waited) Accept();
        });
        return;
      }
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      // Lets a session try to send an answer at once (Session::Write).
      socket.non_blocking(true, ignored);
      std::make_shared<Session>(std::move(socket), shared_)->Start();
      Accept();
    });
  }

  void Tick() {
    ticker_.expires_after(std::chrono::seconds(1));
    ticker_.async_wait([this](beast::error_code error) {
      if (error || shared_.stopping) return;
      tick_();
      Tick();
    });
  }

  // Runs on the control context. A second signal stops at once.
  void Stop() {
    if (shared_.stopping.exchange(true)) return control_.stop();
    beast::error_code ignored;
    acceptor_.close(ignored);
    ticker_.cancel();
    pause_.cancel();
    signals_.async_wait([this](beast::error_code error, int) {
      if (!error) control_.stop();
    });
    AwaitInFlight(Clock::now() + shared_.limits.request_timeout);
  }

  void AwaitInFlight(Clock::time_point deadline) {
    if (shared_.in_flight.load() == 0 || Clock::now() >= deadline) return control_.stop();
    drain_.expires_after(std::chrono::milliseconds(10));
    drain_.async_wait([this, deadline](beast::error_code) { AwaitInFlight(deadline); });
  }

  // Declared in this order so that connections, destroyed with their
  // contexts, still find what they share, and the pool is joined last.
  asio::thread_pool blocking_{1};
  Shared shared_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t next_worker_ = 0;
  asio::io_context control_{1};
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  asio::steady_timer ticker_;
  asio::steady_timer pause_;  // between accepts that failed
  asio::steady_timer drain_;  // while requests in flight finish
  std::function<void()> tick_;
};

HttpServer::HttpServer(Api& api, HttpLimits limits) : impl_(std::make_unique<Impl>(api, limits)) {}

HttpServer::~HttpServer() = default;

Status HttpServer::Listen(const std::string& host, std::uint16_t port) {
  return impl_->Listen(host, port);
}

std::string HttpServer::Url() const { return impl_->Url(); }

void HttpServer::Run(std::size_t threads, std::function<void()> tick, WorkerStart start_worker) {
  impl_->Run(threads, std::move(tick), start_worker);
}

}  // namespace chatmind::serve
