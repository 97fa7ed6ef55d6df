/*
 * C entry points for a chatmind_mind: making it from options, or from defaults when options is
 * NULL, loading and saving it, opening a journal and reading the journal's status. Each engine
 * Status becomes a C result through ThrowIfFailed inside Guarded.
 */
#include "c/mind.h"

#include "c/journal_options.h"
#include "c/options.h"
#include "c/result.h"

using chatmind::c_interface::EngineOptions;
using chatmind::c_interface::Guarded;
using chatmind::c_interface::Require;
using chatmind::c_interface::ThrowIfFailed;

extern "C" {

chatmind_status chatmind_mind_new(const chatmind_options* options, chatmind_mind** mind,
                                  chatmind_error* error) {
  return Guarded(error, [&] {
    Require(mind, "mind");
    // A default chatmind_options stands in for NULL, giving UTF-8 and the engine's default
    // options.
    const chatmind_options defaults;
    const chatmind_options& chosen = options ? *options : defaults;
    *mind = new chatmind_mind(EngineOptions(chosen), chosen.encoding);
  });
}

void chatmind_mind_free(chatmind_mind* mind) { delete mind; }

// An empty path is an invalid argument; any other failure names its file.
chatmind_status chatmind_mind_load(chatmind_mind* mind, const char* path, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(mind, "mind");
    Require(path, "path");
    ThrowIfFailed(mind->mind.Load(path));
  });
}

chatmind_status chatmind_mind_save(chatmind_mind* mind, const char* path, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(mind, "mind");
    Require(path, "path");
    ThrowIfFailed(mind->mind.Save(path));
  });
}

chatmind_status chatmind_mind_open(chatmind_mind* mind, const char* path,
                                   const chatmind_journal_options* options, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(mind, "mind");
    Require(path, "path");
    // NULL journal options mean the defaults of JournalOptions.
    const chatmind_journal_options defaults;
    ThrowIfFailed(mind->mind.Open(path, (options ? *options : defaults).engine));
  });
}

chatmind_status chatmind_mind_journal_status(const chatmind_mind* mind, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(mind, "mind");
    // Only reads the mind; the call succeeds when the journal status is ok and otherwise reports
    // that failure.
    ThrowIfFailed(mind->mind.JournalStatus());
  });
}

}  // extern "C"
