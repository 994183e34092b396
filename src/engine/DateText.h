// Date-time texts of packed file dates, as the results grid and the exports show them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Env.h"

namespace quillane {

// The packed UTC date-time as local time in the user's short date format, a blank and the long
// time format; the date alone at exactly midnight. A value that is not a valid date shows the
// current date and time instead.
std::string DateTimeText(Env& env, int32_t packed);

// A local time in the user's short date format, a blank and the long time format.
std::string LocalDateTimeText(const CalendarTime& local);

// The user's short date and long time formats of a local time, with "-" in place of their
// separators, for file names.
std::string FileNameDateText(const CalendarTime& local);
std::string FileNameTimeText(const CalendarTime& local);

// Seconds since 1970 UTC of a packed date-time (no time zone applied); false when invalid.
bool UtcFromDosDateTime(int32_t packed, int64_t& utc_seconds);

}  // namespace quillane
