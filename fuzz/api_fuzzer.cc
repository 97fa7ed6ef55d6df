// Requests of any shape through the server's API over a small mind: every
// answer has a status the API gives, JSON answers parse, and errors carry
// a code and a message.
//
// Input: lines of method, target, content type and authorization, then the
// body. "{id}" in the target becomes an open conversation's id.

#include <unistd.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "api.h"
#include "fuzz/fuzz_check.h"
#include "support/test_support.h"

namespace chatmind::fuzz {
namespace {

using serve::Api;
using serve::Clock;
using serve::ConversationStore;
using serve::Metrics;
using serve::Request;
using serve::Response;

constexpr std::size_t kMaxInputSize = 1 << 12;

// A phrase pair, a paren rule and an escape phrase, so that replies come
// by several strategies and teach the mind.
std::string MindBytes() {
  return test::MindFile(
      {" Привет!", "Здравствуй!", " (как дела?)", "Хорошо.", " <ESCAPE>", "Давай о другом."});
}

MindOptions Options() {
  MindOptions options;
  // The mind lives as long as the fuzzing run; what it learns must not grow
  // without end.
  options.longest_learned_text = 64;
  return options;
}

struct Server {
  Server() {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("chatmind_api_fuzzer_" + std::to_string(getpid()));
    std::ofstream(file, std::ios::binary) << MindBytes();
    Check(mind.Load(file.string()).ok(), "the mind loads");
    std::filesystem::remove(file);
  }

  Mind mind{Options()};
  ConversationStore conversations{mind, {.max_open = 4}};
  Metrics metrics;
  // Read-only with a token: a save is refused after the token is checked,
  // so no input writes a file.
  Api api{mind, conversations, metrics, {"", std::string("token")}};
};

std::string_view Line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

bool KnownStatus(unsigned status) {
  switch (status) {
    case 200:
    case 201:
    case 204:
    case 400:
    case 401:
    case 404:
    case 405:
    case 409:
    case 415:
    case 422:
    case 429:
    case 503:
      return true;
    default:
      return false;
  }
}

void CheckResponse(const Response& response) {
  Check(KnownStatus(response.status), "the status is one the API gives");
  if (response.content_type != "application/json") return;
  const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
  Check(!body.is_discarded(), "a JSON answer parses");
  if (response.status >= 400 && response.status != 503) {
    Check(body.contains("error") && body["error"]["code"].is_string() &&
              body["error"]["message"].is_string(),
          "an error has a code and a message");
  }
}

}  // namespace
}  // namespace chatmind::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace chatmind::fuzz;
  if (size > kMaxInputSize) return 0;
  static Server* server = new Server();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view method = Line(rest);
  std::string target(Line(rest));
  const std::string_view content_type = Line(rest);
  const std::string_view authorization = Line(rest);

  const auto id = server->conversations.Open(Clock::now());
  if (id) {
    for (std::size_t at; (at = target.find("{id}")) != std::string::npos;) {
      target.replace(at, 4, id->Text());
    }
  }
  CheckResponse(server->api.Handle(Request{method, target, content_type, authorization, rest}));
  if (id) server->conversations.Close(*id);
  return 0;
}
