#ifndef CHATMIND_TOOLS_UTC_TIME_H_
#define CHATMIND_TOOLS_UTC_TIME_H_

#include <chrono>
#include <string>

namespace chatmind::tool {

// `time` in UTC as RFC 3339 gives it, to the millisecond:
// "2026-12-13T08:15:30.123Z".
std::string Rfc3339(std::chrono::system_clock::time_point time);

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_UTC_TIME_H_
