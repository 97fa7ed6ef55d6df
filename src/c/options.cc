/*
 * The C side of mind options. The host's texts are stored as given, and the encoding is applied
 * only when EngineOptions builds the engine's MindOptions. Setting the encoding before or after
 * adding texts therefore gives the same result, and an encoding failure appears only when a mind
 * is made.
 */
#include "c/options.h"

#include "c/result.h"
#include "c/text.h"

using chatmind::c_interface::CheckedEncoding;
using chatmind::c_interface::Guarded;
using chatmind::c_interface::Require;

namespace chatmind::c_interface {

MindOptions EngineOptions(const chatmind_options& options) {
  // Starts from the engine options the setters have already filled, then adds the converted texts.
  MindOptions engine = options.engine;
  // One buffer is reused for every text. Each converted view is copied into a std::string before
  // the next ToEngine clears the buffer.
  std::string buffer;
  // An empty fallback keeps the engine's default reply, so an empty reply cannot be set this way.
  if (!options.fallback.empty()) {
    engine.fallback_reply =
        std::string(ToEngine(options.fallback.c_str(), options.encoding, buffer));
  }
  for (const std::string& word : options.unlearned_words) {
    // Words are appended after any already in engine.unlearned_words, and duplicates are kept.
    engine.unlearned_words.emplace_back(ToEngine(word.c_str(), options.encoding, buffer));
  }
  return engine;
}

}  // namespace chatmind::c_interface

extern "C" {

chatmind_status chatmind_options_new(chatmind_options** options, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    *options = new chatmind_options();
  });
}

void chatmind_options_free(chatmind_options* options) { delete options; }

chatmind_status chatmind_options_set_encoding(chatmind_options* options, int encoding,
                                              chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    options->encoding = CheckedEncoding(encoding);
  });
}

chatmind_status chatmind_options_set_fallback(chatmind_options* options, const char* reply,
                                              chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    Require(reply, "reply");
    options->fallback = reply;
  });
}

chatmind_status chatmind_options_set_learning(chatmind_options* options, int learning,
                                              chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    // Any non-zero value turns learning on.
    options->engine.learning =
        learning != 0 ? chatmind::Learning::kOn : chatmind::Learning::kOff;
  });
}

chatmind_status chatmind_options_add_unlearned_word(chatmind_options* options, const char* word,
                                                    chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    Require(word, "word");
    options->unlearned_words.emplace_back(word);
  });
}

chatmind_status chatmind_options_set_longest_learned_text(chatmind_options* options,
                                                          size_t characters,
                                                          chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    // Passed on unchecked, so zero reaches the engine as it is.
    options->engine.longest_learned_text = characters;
  });
}

}  // extern "C"
