/*
 * Turns a record into FileFacts and matches them against the options' criteria, where one hit is
 * enough.
 */
#include "marking/Exclusions.h"

namespace quillane {

bool IsExcludedFromAutoCheck(const MarkingOptions& options, const FileRecord& record) {
  CriteriaRules rules;
  rules.combine = Combine::AnyOf;
  rules.zero_upper_bound_counts = false;
  return options.exclusions.Matches(FileFacts::Of(record), rules);
}

}  // namespace quillane
