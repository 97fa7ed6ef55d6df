/*
 * Keeps the last journal status it saw, so that each change is reported once on standard error.
 */
#include "journal_report.h"

#include <iostream>

namespace chatmind::tool {

bool JournalReport::Check() {
  const Status status = mind_.JournalStatus();
  // An unchanged status prints nothing, so a lasting failure is reported only once.
  if (status.ok() == ok_) return false;
  ok_ = status.ok();
  if (ok_) {
    std::cerr << "chatmind: the journal works again.\n";
  } else {
    std::cerr << "chatmind: " << status.message() << "; what is learned is kept in memory until "
              << waits_until_ << ".\n";
  }
  return !ok_;
}

}  // namespace chatmind::tool
