/*
 * Turns the scan filter's mode into matching rules and explains in words when its bounds would let
 * no file through. That explanation tests no file: it compares the two size bounds, and the two
 * date bounds, with each other. An empty text means that no such conflict was found.
 */
#include "engine/ScanOptions.h"

#include <cstdio>

#include "engine/DosDateTime.h"

namespace quillane {

bool ScanFilterOptions::Matches(const FileFacts& file) const {
  // A bound of 0 above is a criterion here, and with no criterion active every file matches
  // all of them.
  CriteriaRules rules;
  rules.combine = mode == FilterMode::ExcludeMatches ? Combine::AnyOf : Combine::AllOf;
  rules.zero_upper_bound_counts = true;
  rules.nothing_active_meets = true;
  return criteria.Matches(file, rules);
}

namespace {

std::string SizeText(const SizeLimit& limit) {
  static const char* const kUnits[] = {"Bytes", "KBytes", "MBytes"};
  return std::to_string(limit.value) + " " + kUnits[static_cast<int>(limit.unit)];
}

std::string DateText(int32_t packed) {
  CalendarTime t;
  if (!UnpackDosDateTime(packed, t)) return "an invalid date";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return text;
}

}  // namespace

std::string ScanFilterOptions::LeavesOutEverything() const {
  if (!enabled) return "";
  const FileCriteria& c = criteria;
  const bool sizes = c.smaller.on && c.bigger.on;
  const int64_t below = SizeInBytes(c.smaller.value, c.smaller.unit);
  const int64_t above = SizeInBytes(c.bigger.value, c.bigger.unit);
  // Bounds on different kinds of date never conflict: a file may be created before one day and
  // modified after a later one.
  const bool dates = c.older.on && c.newer.on && c.older.kind == c.newer.kind;
  if (mode == FilterMode::IncludeOnlyMatches) {
    const char* const every = "; \"Include only matches\" scans only files that meet every criterion.";
    if (c.smaller.on && below == 0) return "No file is smaller than 0 bytes" + std::string(every);
    // Sizes are whole bytes, hence the + 1: smaller than 101 and bigger than 100 leaves no size,
    // while 102 and 100 still lets 101 through.
    if (sizes && below <= above + 1)
      return "No file is both smaller than " + SizeText(c.smaller) + " and bigger than " +
             SizeText(c.bigger) + every;
    if (dates && !DosDateBefore(c.newer.date, c.older.date))
      return "No file is dated both before " + DateText(c.older.date) + " and after " +
             DateText(c.newer.date) + every;
    return "";
  }
  const char* const any = "; \"Exclude matches\" leaves out every file that meets one criterion.";
  // Here the bounds have to overlap. With 101 and 100 each size meets one of them; with 100 and
  // 100 a file of exactly 100 bytes meets neither and passes.
  if (sizes && c.smaller.value > 0 && below > above)
    return "Every file is smaller than " + SizeText(c.smaller) + " or bigger than " +
           SizeText(c.bigger) + any;
  if (dates && DosDateBefore(c.newer.date, c.older.date))
    return "Every file is dated before " + DateText(c.older.date) + " or after " +
           DateText(c.newer.date) + any;
  return "";
}

int32_t TodayPacked(Env& env) {
  // Converted to local time before the clock part is zeroed, so the day is the user's and not that
  // of UTC.
  CalendarTime t = env.LocalTime(env.NowUtc());
  t.hour = t.minute = t.second = 0;
  return PackDosDateTime(t);
}

}  // namespace quillane
