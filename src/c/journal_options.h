#ifndef CHATMIND_C_JOURNAL_OPTIONS_H_
#define CHATMIND_C_JOURNAL_OPTIONS_H_

#include "chatmind/chatmind_c.h"
#include "chatmind/options.hpp"

// Journal options as a C host sets them: the engine's own, with their
// defaults.
struct chatmind_journal_options {
  chatmind::JournalOptions engine;
};

#endif  // CHATMIND_C_JOURNAL_OPTIONS_H_
