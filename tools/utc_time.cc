/*
 * Formats a time point as an RFC 3339 UTC timestamp to the millisecond, using the calendar types
 * of <chrono>.
 */
#include "utc_time.h"

#include <cstdio>

namespace chatmind::tool {

std::string Rfc3339(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Flooring instead of truncating keeps times before 1970 right: 1.5 s before the epoch falls on
  // 1969-12-31 at 23:59:58.500.
  const auto ms = floor<milliseconds>(time);
  const auto day = floor<days>(ms);
  const year_month_day date(day);
  const hh_mm_ss clock(ms - day);
  char text[40];
  const int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace chatmind::tool
