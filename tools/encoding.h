#ifndef CHATMIND_TOOLS_ENCODING_H_
#define CHATMIND_TOOLS_ENCODING_H_

#include <string>
#include <string_view>
#include <variant>

namespace chatmind::tool {

// The encoding the user's side speaks; the engine always speaks Windows-1251.
enum class Encoding { kUtf8, kCp1251 };

// Why a user's line could not be put into Windows-1251.
struct Unconvertible {
  std::string reason;  // in the user's encoding, ready to print
};

// Converts text between the user's encoding and Windows-1251.
class Codec {
 public:
  explicit Codec(Encoding user) : user_(user) {}

  // The user's text in Windows-1251, or why it cannot be carried.
  std::variant<std::string, Unconvertible> ToEngine(std::string_view text) const;

  // Windows-1251 text for the user. Never fails: a byte that Windows-1251
  // leaves undefined becomes U+FFFD (or stays as it is for a Windows-1251
  // user).
  std::string ToUser(std::string_view text) const;

 private:
  Encoding user_;
};

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_ENCODING_H_
