// The options of marking: the auto-check rule, the files it must never mark, and the quick
// check's criteria; and the list of the stored settings that hold them.
#pragma once

#include <cstdint>

#include "engine/FileCriteria.h"
#include "engine/FileRecord.h"

namespace quillane {

// The auto-check rules, in the order of the rule list ("AutoCheckType" stores 0-8).
enum class AutoCheckRule : uint8_t {
  None,         // "Do not autocheck any files"
  Smaller,      // "Smaller file sizes": keeps the largest
  Bigger,       // "Bigger file sizes": keeps the smallest
  Older,        // "Older file dates": keeps the newest
  Newer,        // "Newer file dates": keeps the oldest
  ShorterName,  // "Shorter file names": keeps the longest name
  LongerName,   // "Longer file names"
  ShorterPath,  // "Shorter paths": keeps the longest folder
  LongerPath,   // "Longer paths"
};

struct MarkingOptions {
  AutoCheckRule rule = AutoCheckRule::Older;
  // The date the date rules compare (and the date the exports show).
  DateKind date_kind = DateKind::Created;
  // Files the rules never mark: any of these criteria met (a size bound of 0 is none).
  FileCriteria exclusions;
  // The quick check's criteria: all of the active ones.
  FileCriteria quick_check;
  // Groups left with one file are dropped whenever the results are rebuilt.
  bool drop_single_file_groups = false;
};

// Where the exclusions and the quick check are stored. Their word lists keep their items when
// the stored text is empty.
inline constexpr CriteriaSettingNames kExclusionSettingNames{
    .extensions = "ExcludeExt",
    .name_words_on = "DoNotMarkFileNames",
    .name_words = "ExcludeFileNameWords",
    .name_words_see_full_path = "DoNotMarkFolders",
    .lists_survive_empty_text = true,
    .smaller = {"DoNotMarkSmallerFileSize", "SmallerFileSize", "SmallerFileSizeType"},
    .bigger = {"DoNotMarkBiggerFileSize", "BiggerFileSize", "BiggerFileSizeType"},
    .older = {"DoNotMarkOlderFiles", "OlderFilesDate", "ExcludeDateOlderType"},
    .newer = {"DoNotMarkNewerFiles", "NewerFilesDate", "ExcludeDateNewerType"},
};
inline constexpr CriteriaSettingNames kQuickCheckSettingNames{
    .folders = "QuickCheckFolders",
    .extensions = "QuickCheckExt",
    .name_words_on = "QuickCheckFileNamesBool",
    .name_words = "QuickCheckFileNameWords",
    .name_words_see_full_path = "QuickMatchFullPath",
    .lists_survive_empty_text = true,
    .smaller = {"QuickCheckSmallerFiles", "QuickCheckSmallerFileSize",
                "QuickCheckSmallerFileSizeType"},
    .bigger = {"QuickCheckBiggerFiles", "QuickCheckBiggerFileSize", "QuickCheckBiggerFileSizeType"},
    .older = {"QuickCheckOlderFiles", "QuickCheckOlderFilesDate", "QuickDateOlderType"},
    .newer = {"QuickCheckNewerFiles", "QuickCheckNewerFilesDate", "QuickDateNewerType"},
};

// The stored settings of marking (see ScanOptions.h).
template <typename Visitor>
void VisitSettings(Visitor& v, MarkingOptions& o) {
  v.Enum("AutoCheckType", o.rule, AutoCheckRule::Older, AutoCheckRule::LongerPath);
  v.Enum("CompareDateType", o.date_kind, DateKind::Created, DateKind::Accessed);
  v.Bool("RemoveSingleFileGroups", o.drop_single_file_groups, false);
  VisitCriteriaSettings(v, o.exclusions, kExclusionSettingNames);
  VisitCriteriaSettings(v, o.quick_check, kQuickCheckSettingNames);
}

}  // namespace quillane
