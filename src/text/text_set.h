#ifndef CHATMIND_TEXT_TEXT_SET_H_
#define CHATMIND_TEXT_TEXT_SET_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "text/byte_hash.h"

namespace chatmind {

// Hashes a text however it is held, so that a set of strings can be asked
// about a view without copying it into a string first.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(HashBytes(text));
  }
};

// A set of byte strings that answers for views.
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

}  // namespace chatmind

#endif  // CHATMIND_TEXT_TEXT_SET_H_
