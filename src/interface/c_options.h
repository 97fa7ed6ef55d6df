#ifndef CHATMIND_INTERFACE_C_OPTIONS_H_
#define CHATMIND_INTERFACE_C_OPTIONS_H_

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "chatmind/chatmind_c.h"
#include "chatmind/mind.hpp"

// Options as a C host sets them: texts are kept as given and read in the
// encoding the options have when a mind is made of them.
struct chatmind_options {
  chatmind_encoding encoding = CHATMIND_ENCODING_UTF8;
  std::string fallback;  // empty for the default
  bool learning = true;
  std::vector<std::string> unlearned_words;
  std::size_t longest_learned_text = std::numeric_limits<std::size_t>::max();
};

namespace chatmind::c_interface {

// The engine's options for `options`. Throws an encoding failure when one
// of their texts is not in their encoding.
MindOptions EngineOptions(const chatmind_options& options);

}  // namespace chatmind::c_interface

#endif  // CHATMIND_INTERFACE_C_OPTIONS_H_
