#ifndef CHATMIND_C_OPTIONS_H_
#define CHATMIND_C_OPTIONS_H_

#include <string>
#include <vector>

#include "chatmind/chatmind_c.h"
#include "chatmind/options.hpp"

// Options as a C host sets them: the engine's own, with their defaults,
// and the texts as given, which are read in the encoding the options have
// when a mind is made of them.
struct chatmind_options {
  chatmind_encoding encoding = CHATMIND_ENCODING_UTF8;
  chatmind::MindOptions engine;
  std::string fallback;  // empty for the engine's
  std::vector<std::string> unlearned_words;
};

namespace chatmind::c_interface {

// The engine's options for `options`. Throws an encoding failure when one
// of their texts is not in their encoding.
MindOptions EngineOptions(const chatmind_options& options);

}  // namespace chatmind::c_interface

#endif  // CHATMIND_C_OPTIONS_H_
