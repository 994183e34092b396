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

// The stored settings of marking (see ScanOptions.h).
template <typename Visitor>
void VisitSettings(Visitor& v, MarkingOptions& o) {
  FileCriteria& x = o.exclusions;
  FileCriteria& q = o.quick_check;
  v.Enum("AutoCheckType", o.rule, AutoCheckRule::Older, AutoCheckRule::LongerPath);
  // These four lists keep their items when the stored text is empty.
  v.Words("ExcludeExt", x.extensions, true);
  v.Words("ExcludeFileNameWords", x.name_words, true);
  v.Words("QuickCheckExt", q.extensions, true);
  v.Words("QuickCheckFileNameWords", q.name_words, true);
  v.Bool("RemoveSingleFileGroups", o.drop_single_file_groups, false);
  v.Bool("DoNotMarkSmallerFileSize", x.smaller.on, false);
  v.Size("SmallerFileSize", x.smaller.value);
  v.Enum("SmallerFileSizeType", x.smaller.unit, SizeUnit::Bytes, SizeUnit::MiB);
  v.Bool("DoNotMarkBiggerFileSize", x.bigger.on, false);
  v.Size("BiggerFileSize", x.bigger.value);
  v.Enum("BiggerFileSizeType", x.bigger.unit, SizeUnit::Bytes, SizeUnit::MiB);
  v.Bool("DoNotMarkOlderFiles", x.older.on, false);
  v.Date("OlderFilesDate", x.older.date);
  v.Bool("DoNotMarkNewerFiles", x.newer.on, false);
  v.Date("NewerFilesDate", x.newer.date);
  v.Bool("DoNotMarkFileNames", x.name_words_on, false);
  v.Bool("DoNotMarkFolders", x.name_words_see_full_path, false);
  v.Bool("QuickCheckSmallerFiles", q.smaller.on, false);
  v.Size("QuickCheckSmallerFileSize", q.smaller.value);
  v.Enum("QuickCheckSmallerFileSizeType", q.smaller.unit, SizeUnit::Bytes, SizeUnit::MiB);
  v.Bool("QuickCheckBiggerFiles", q.bigger.on, false);
  v.Size("QuickCheckBiggerFileSize", q.bigger.value);
  v.Enum("QuickCheckBiggerFileSizeType", q.bigger.unit, SizeUnit::Bytes, SizeUnit::MiB);
  v.Bool("QuickCheckOlderFiles", q.older.on, false);
  v.Date("QuickCheckOlderFilesDate", q.older.date);
  v.Bool("QuickCheckNewerFiles", q.newer.on, false);
  v.Date("QuickCheckNewerFilesDate", q.newer.date);
  v.Bool("QuickCheckFileNamesBool", q.name_words_on, false);
  v.Bool("QuickMatchFullPath", q.name_words_see_full_path, false);
  v.Enum("CompareDateType", o.date_kind, DateKind::Created, DateKind::Accessed);
  v.Enum("QuickDateOlderType", q.older.kind, DateKind::Created, DateKind::Accessed);
  v.Enum("QuickDateNewerType", q.newer.kind, DateKind::Created, DateKind::Accessed);
  v.Enum("ExcludeDateOlderType", x.older.kind, DateKind::Created, DateKind::Accessed);
  v.Enum("ExcludeDateNewerType", x.newer.kind, DateKind::Created, DateKind::Accessed);
  v.Folders("QuickCheckFolders", q.folders);
}

}  // namespace quillane
