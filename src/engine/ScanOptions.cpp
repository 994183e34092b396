#include "engine/ScanOptions.h"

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

int32_t TodayPacked(Env& env) {
  CalendarTime t = env.LocalTime(env.NowUtc());
  t.hour = t.minute = t.second = 0;
  return PackDosDateTime(t);
}

}  // namespace quillane
