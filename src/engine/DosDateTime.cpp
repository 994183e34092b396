/*
 * Converts between seconds since 1970, calendar dates and the packed DOS format. Day counts are
 * the common ground: CalendarFromUtc splits seconds into days and time of day, and
 * UnpackDosDateTime sends a date through a day count and back to check that it exists.
 */
#include "engine/DosDateTime.h"

#include <cstdint>

namespace quillane {

int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // Years are counted from March, which puts the leap day last, in eras of 400 years or 146097
  // days. 1970-01-01 becomes year 1969, era 4, day 135080 of that era; 4 * 146097 + 135080 -
  // 719468 = 0.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int32_t PackDosDateTime(const CalendarTime& t) {
  if (t.year < 1980) return (1 << 5 | 1) << 16;  // 1980-01-01 00:00:00
  if (t.year > 2107)
    return static_cast<int32_t>((127u << 25 | 12u << 21 | 31u << 16) |
                                (23u << 11 | 59u << 5 | 29u));
  uint32_t date = static_cast<uint32_t>(t.year - 1980) << 9 | static_cast<uint32_t>(t.month) << 5 |
                  static_cast<uint32_t>(t.day);
  // Halving drops odd seconds: 13:45:31 is stored as 13:45:30.
  uint32_t time = static_cast<uint32_t>(t.hour) << 11 | static_cast<uint32_t>(t.minute) << 5 |
                  static_cast<uint32_t>(t.second / 2);
  return static_cast<int32_t>(date << 16 | time);
}

CalendarTime CalendarFromUtc(int64_t utc_seconds) {
  // Rounds down for times before 1970 as well: -1 gives day -1 and a rest of 86399, which is
  // 23:59:59.
  int64_t days = utc_seconds >= 0 ? utc_seconds / 86400 : -((-utc_seconds + 86399) / 86400);
  int64_t rest = utc_seconds - days * 86400;
  CalendarTime t;
  // A scan turns three times of every file into dates, mostly of the same few days: the last
  // day's calendar date is kept.
  struct Day {
    int64_t days = INT64_MIN;
    int year = 0, month = 0, day = 0;
  };
  // One copy per thread, so no lock is needed. The initial INT64_MIN is no day count that the
  // division above can give, so the first call computes its date.
  thread_local Day last;
  if (days != last.days) {
    CivilFromDays(days, last.year, last.month, last.day);
    last.days = days;
  }
  t.year = last.year;
  t.month = last.month;
  t.day = last.day;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

int32_t DosDateTimeFromUtc(int64_t utc_seconds) {
  return PackDosDateTime(CalendarFromUtc(utc_seconds));
}

bool UnpackDosDateTime(int32_t packed, CalendarTime& t) {
  uint32_t v = static_cast<uint32_t>(packed);
  uint32_t date = v >> 16, time = v & 0xFFFF;
  t.year = static_cast<int>(date >> 9) + 1980;
  t.month = static_cast<int>(date >> 5 & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>(time >> 5 & 63);
  t.second = static_cast<int>(time & 31) * 2;
  // The bit fields can hold more than a clock shows, such as hour 31 or second 62. t has been
  // filled in even when the result is false.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
    return false;
  // The day must exist in that month.
  int y2, m2, d2;
  // April 31 comes back as May 1 and fails the comparison.
  CivilFromDays(DaysFromCivil(t.year, t.month, t.day), y2, m2, d2);
  return m2 == t.month && d2 == t.day;
}

}  // namespace quillane
