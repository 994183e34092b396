#include "engine/DateText.h"

#include <ctime>

#include "engine/DosDateTime.h"

namespace quillane {
namespace {

std::tm ToTm(const TCalendarTime& t) {
  std::tm tm{};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  tm.tm_hour = t.Hour;
  tm.tm_min = t.Minute;
  tm.tm_sec = t.Second;
  tm.tm_wday = static_cast<int>((DaysFromCivil(t.Year, t.Month, t.Day) % 7 + 11) % 7);
  return tm;
}

// %x and %X are the user's short date and long time formats.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
std::string ShortDate(const TCalendarTime& t) {
  std::tm tm = ToTm(t);
  char out[128];
  size_t n = std::strftime(out, sizeof out, "%x", &tm);
  return std::string(out, n);
}
#pragma GCC diagnostic pop

std::string LongTime(const TCalendarTime& t) {
  std::tm tm = ToTm(t);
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

bool UtcFromDosDateTime(int32_t packed, int64_t& utcSeconds) {
  TCalendarTime t;
  if (!UnpackDosDateTime(packed, t)) return false;
  utcSeconds =
      DaysFromCivil(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
  return true;
}

std::string DateTimeText(TEnv& env, int32_t packed) {
  int64_t utc;
  if (!UtcFromDosDateTime(packed, utc)) utc = env.NowUtc();
  TCalendarTime local = env.LocalTime(utc);
  if (local.Hour == 0 && local.Minute == 0 && local.Second == 0) return ShortDate(local);
  return ShortDate(local) + " " + LongTime(local);
}

std::string FileNameDateText(const TCalendarTime& local) {
  return DashSeparated(ShortDate(local));
}
std::string FileNameTimeText(const TCalendarTime& local) {
  return DashSeparated(LongTime(local));
}

}  // namespace quillane
