// The packed DOS date-time: date in the high 16 bits (year - 1980, month, day), time in the low
// 16 bits (hour, minute, seconds / 2), as in a FAT directory entry. Every file time of a record
// and every date setting uses it.
#pragma once

#include <cstdint>

#include "platform/Env.h"

namespace quillane {

// Packs a calendar time. Values outside 1980-01-01 00:00:00 .. 2107-12-31 23:59:58 are clamped to
// the nearest end, so the packed values keep the order of the times they stand for.
int32_t PackDosDateTime(const CalendarTime& time);

// The calendar time of seconds since 1970 UTC, in UTC.
CalendarTime CalendarFromUtc(int64_t utc_seconds);

// Packs a file system time stamp as it is, in UTC (no conversion to local time).
int32_t DosDateTimeFromUtc(int64_t utc_seconds);

// Unpacks; false when the value is not a valid date and time (month 0, day 31 in April ...).
bool UnpackDosDateTime(int32_t packed, CalendarTime& time);

// Dates compare as unsigned 32-bit values: that order is chronological for every packable date
// (a date from 2044 on has the sign bit set).
inline bool DosDateBefore(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace quillane
