#include "forget.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <variant>

#include "chatmind/mind.hpp"

namespace chatmind::tool {
namespace {

// `text` of the option `name` in Windows-1251, or nothing once the user is
// told why it cannot be.
std::optional<std::string> ForEngine(const Codec& codec, std::string_view name,
                                     const std::string& text) {
  auto converted = codec.ToEngine(text);
  if (const auto* unconvertible = std::get_if<Unconvertible>(&converted)) {
    std::cerr << "chatmind: " << name << ": " << unconvertible->reason << "\n";
    return std::nullopt;
  }
  return std::get<std::string>(std::move(converted));
}

void ReportOpenFailure(const std::string& path, const Status& opened) {
  if (opened.code() == Status::Code::kBusy) {
    // Another process answers from the mind: forgetting here would not
    // reach it, and the journal is its own.
    std::cerr << "chatmind: " << path << " is open in a server or another conversation ("
              << opened.message()
              << "); forget through the server instead: POST /v1/mind/forget with "
                 "{\"key\": ..., \"reply\": ...} and its admin token, or its /admin page\n";
  } else {
    std::cerr << "chatmind: " << opened.message() << "\n";
  }
}

}  // namespace

int RunForget(const std::string& path, const std::string& key, const std::string& reply,
              Encoding encoding) {
  const Codec codec(encoding);
  const auto engine_key = ForEngine(codec, "--key", key);
  if (!engine_key) return 2;
  const auto engine_reply = ForEngine(codec, "--reply", reply);
  if (!engine_reply) return 2;
  // Opening creates the journal, which a mistyped name should not leave.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    std::cerr << "chatmind: " << path << ": no such file\n";
    return 2;
  }
  Mind mind;
  if (const Status opened = mind.Open(path); !opened) {
    ReportOpenFailure(path, opened);
    return 2;
  }
  const StatusOr<std::size_t> forgotten = mind.Forget(*engine_key, *engine_reply);
  if (forgotten.status().code() == Status::Code::kNotFound) {
    std::cerr << "chatmind: " << path << ": " << forgotten.status().message() << "\n";
    return 1;
  }
  if (!forgotten.ok()) {
    std::cerr << "chatmind: " << forgotten.status().message() << "\n";
    return 2;
  }
  const std::size_t count = forgotten.value();
  std::cout << "forgot " << count << (count == 1 ? " pair" : " pairs") << "\n";
  return 0;
}

}  // namespace chatmind::tool
