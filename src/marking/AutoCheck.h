// Auto-check: in every group, mark the files the user will act on and leave the one to keep.
#pragma once

#include <optional>
#include <string>

#include "engine/ScanOptions.h"
#include "engine/ScanResult.h"
#include "engine/Status.h"
#include "marking/MarkingOptions.h"

namespace quillane {

inline constexpr const char* kNotApplicableInEqualMode =
    "The selected auto-check action is not applicable in equal files scan mode.";
inline constexpr const char* kAutoCheckUserMarksQuestion =
    "You have checked some files manually.\r\nThis operation may uncheck some of them.\r\n\r\nDo "
    "you want to use auto check?";
inline constexpr const char* kNothingToSelect =
    "There is nothing to select - you have disabled auto-check for all folders in the folders "
    "list.";

// What the caller must do before auto-checking: ask Question (and stop on No), or show Error
// and stop. from_button: started by the user, not by the end of a scan.
struct AutoCheckPrecheck {
  std::optional<std::string> question;
  Status error;
};
AutoCheckPrecheck PrecheckAutoCheck(const ScanResult& results, bool from_button);

// Computes the marks of one group with the options' rule: every file is unmarked, its exclusion
// flags are set, and the rule marks candidates so that the group always keeps a file.
void AutoCheckGroup(const ScanResult& results, const MarkingOptions& options,
                    DuplicateGroup& group);
// The same for every group that holds a record.
void AutoCheckAll(const ScanResult& results, const MarkingOptions& options);

// Drops every group left with one record, and that record (callers do so when the options'
// drop_single_file_groups is on, after every rebuild of the results). Returns the number of
// groups dropped.
size_t DropSingleFileGroups(ScanResult& results);

// Choosing a rule: the size rules cannot apply when every file of a group has one size.
Status CheckAutoCheckRule(CompareMethod method, AutoCheckRule rule);
// The rule that stays chosen when the method changes: a size rule becomes "Older file dates"
// with identical content; any other rule stays.
AutoCheckRule RuleForMethod(CompareMethod method, AutoCheckRule rule);

}  // namespace quillane
