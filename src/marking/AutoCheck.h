// Auto-check: in every group, mark the files the user will act on and leave the one to keep.
#pragma once

#include <optional>
#include <string>

#include "engine/ScanResult.h"
#include "engine/Settings.h"

namespace quillane {

// The rules, in the order of the rule list.
enum AutoCheckRule : uint8_t {
  acNone = 0,         // "Do not autocheck any files"
  acSmaller = 1,      // "Smaller file sizes": keeps the largest
  acBigger = 2,       // "Bigger file sizes": keeps the smallest
  acOlder = 3,        // "Older file dates": keeps the newest
  acNewer = 4,        // "Newer file dates": keeps the oldest
  acShorterName = 5,  // "Shorter file names": keeps the longest name
  acLongerName = 6,   // "Longer file names"
  acShorterPath = 7,  // "Shorter paths": keeps the longest folder
  acLongerPath = 8,   // "Longer paths"
};

inline constexpr const char* kNotApplicableInEqualMode =
    "The selected auto-check action is not applicable in equal files scan mode.";
inline constexpr const char* kAutoCheckUserMarksQuestion =
    "You have checked some files manually.\r\nThis operation may uncheck some of them.\r\n\r\nDo "
    "you want to use auto check?";
inline constexpr const char* kNothingToSelect =
    "There is nothing to select - you have disabled auto-check for all folders in the folders "
    "list.";

// What the caller must do before auto-checking: ask Question (and stop on No), or show Error
// and stop. fromButton: started by the user, not by the end of a scan.
struct AutoCheckPrecheck {
  std::optional<std::string> question;
  std::optional<std::string> error;
};
AutoCheckPrecheck PrecheckAutoCheck(const ScanResult& finder, bool from_button);

// Computes the marks of one group with the rule "AutoCheckType": every file is unmarked, its
// exclusion flags are set, and the rule marks candidates so that the group always keeps a file.
void AutoCheckGroup(const ScanResult& finder, const Settings& settings, DuplicateGroup& group);
// The same for every group that holds a record.
void AutoCheckAll(const ScanResult& finder, const Settings& settings);

// Drops every group left with one record, and that record (callers do so when
// "RemoveSingleFileGroups" is on, after every rebuild of the results). Returns the number of
// groups dropped.
size_t DropSingleFileGroups(ScanResult& finder);

// Choosing a rule: the size rules cannot apply when every file of a group has one size.
std::optional<std::string> CheckAutoCheckRule(int find_mode, int rule);

}  // namespace quillane
