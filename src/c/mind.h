#ifndef CHATMIND_C_MIND_H_
#define CHATMIND_C_MIND_H_

#include <utility>

#include "chatmind/chatmind_c.h"
#include "chatmind/mind.hpp"

// A mind as a C host holds it: the mind, and the encoding its new
// conversations start with.
struct chatmind_mind {
  chatmind_mind(chatmind::MindOptions options, chatmind_encoding text_encoding)
      : mind(std::move(options)), encoding(text_encoding) {}

  chatmind::Mind mind;
  const chatmind_encoding encoding;
};

#endif  // CHATMIND_C_MIND_H_
