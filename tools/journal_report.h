#ifndef CHATMIND_TOOLS_JOURNAL_REPORT_H_
#define CHATMIND_TOOLS_JOURNAL_REPORT_H_

#include <string>

#include "chatmind/mind.hpp"

namespace chatmind::tool {

// Says on standard error when a mind's journal starts failing and when it
// works again; what is learned meanwhile waits in memory.
class JournalReport {
 public:
  // `waits_until` ends the failure's line: until when what is learned is
  // kept in memory. `mind` must outlive the report.
  JournalReport(const Mind& mind, std::string waits_until)
      : mind_(mind), waits_until_(std::move(waits_until)) {}

  // Looks at the journal now; true when it has just begun to fail.
  bool Check();

 private:
  const Mind& mind_;
  const std::string waits_until_;
  bool ok_ = true;
};

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_JOURNAL_REPORT_H_
