/*
 * C entry points that create, fill and free a chatmind_journal_options. Each setter checks its
 * input before writing into the engine's JournalOptions, so a call that throws leaves the options
 * as they were. Failures reach the host through Guarded as a status and a filled chatmind_error.
 */
#include "c/journal_options.h"

#include <chrono>
#include <string>

#include "c/result.h"

using chatmind::c_interface::Failure;
using chatmind::c_interface::Guarded;
using chatmind::c_interface::Require;

namespace {

// Maps the three C sync constants to JournalSync. Any other integer throws an invalid-argument
// failure whose message includes the number.
chatmind::JournalSync CheckedSync(int sync) {
  switch (sync) {
    case CHATMIND_JOURNAL_SYNC_EVERY_PAIR:
      return chatmind::JournalSync::kEveryPair;
    case CHATMIND_JOURNAL_SYNC_GROUPED:
      return chatmind::JournalSync::kGrouped;
    case CHATMIND_JOURNAL_SYNC_SYSTEM:
      return chatmind::JournalSync::kSystem;
  }
  throw Failure{CHATMIND_ERROR_INVALID_ARGUMENT, "unknown journal sync " + std::to_string(sync)};
}

}  // namespace

extern "C" {

chatmind_status chatmind_journal_options_new(chatmind_journal_options** options,
                                             chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    *options = new chatmind_journal_options();
  });
}

void chatmind_journal_options_free(chatmind_journal_options* options) { delete options; }

chatmind_status chatmind_journal_options_set_sync(chatmind_journal_options* options, int sync,
                                                  chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    options->engine.sync = CheckedSync(sync);
  });
}

chatmind_status chatmind_journal_options_set_interval(chatmind_journal_options* options,
                                                      unsigned int milliseconds,
                                                      chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    // The value is used as milliseconds with no lower or upper limit here; zero is passed on as it
    // is.
    options->engine.interval = std::chrono::milliseconds(milliseconds);
  });
}

chatmind_status chatmind_journal_options_set_path(chatmind_journal_options* options,
                                                  const char* path, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(options, "options");
    Require(path, "path");
    options->engine.path = path;
  });
}

}  // extern "C"
