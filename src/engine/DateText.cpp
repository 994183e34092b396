/*
 * Turns packed UTC dates and local calendar times into text in the formats of the current C
 * locale. DateTimeText unpacks a date to UTC seconds, has the environment convert these to local
 * time and formats the result; the file name variants format a given local time and replace its
 * separators.
 */
#include "engine/DateText.h"

#include <ctime>

#include "engine/DosDateTime.h"

namespace quillane {
namespace {

// With its weekday, for formats that show it.
std::tm WithWeekday(const CalendarTime& t) {
  std::tm tm = ToTm(t);
  // Day 0, 1970-01-01, gives 11 % 7 = 4, a Thursday. Adding 11 rather than 4 keeps the sum
  // positive for days before 1970, whose remainder can be as low as -6.
  tm.tm_wday = static_cast<int>((DaysFromCivil(t.year, t.month, t.day) % 7 + 11) % 7);
  return tm;
}

// %x and %X are the user's short date and long time formats.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
std::string ShortDate(const CalendarTime& t) {
  std::tm tm = WithWeekday(t);
  char out[128];
  size_t n = std::strftime(out, sizeof out, "%x", &tm);
  return std::string(out, n);
}
#pragma GCC diagnostic pop

std::string LongTime(const CalendarTime& t) {
  std::tm tm = WithWeekday(t);
  char out[128];
  size_t n = std::strftime(out, sizeof out, "%X", &tm);
  return std::string(out, n);
}

std::string DashSeparated(std::string text) {
  for (char& c : text)
    if (c == '/' || c == '.' || c == ':') c = '-';
  return text;
}

}  // namespace

// On failure utc_seconds is left unset, so callers must check the result first.
bool UtcFromDosDateTime(int32_t packed, int64_t& utc_seconds) {
  CalendarTime t;
  if (!UnpackDosDateTime(packed, t)) return false;
  utc_seconds =
      DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return true;
}

std::string DateTimeText(Env& env, int32_t packed) {
  int64_t utc;
  if (!UtcFromDosDateTime(packed, utc)) utc = env.NowUtc();
  CalendarTime local = env.LocalTime(utc);
  // Midnight is tested after the conversion, so it means local midnight, not UTC.
  if (local.hour == 0 && local.minute == 0 && local.second == 0) return ShortDate(local);
  return LocalDateTimeText(local);
}

std::string LocalDateTimeText(const CalendarTime& local) {
  return ShortDate(local) + " " + LongTime(local);
}

std::string FileNameDateText(const CalendarTime& local) {
  return DashSeparated(ShortDate(local));
}
std::string FileNameTimeText(const CalendarTime& local) {
  return DashSeparated(LongTime(local));
}

}  // namespace quillane
