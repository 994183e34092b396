// The options a scan runs with, and the list of the stored settings that hold them.
//
// Threads: the front end owns the options; a scan works on its own copy.
#pragma once

#include <cstdint>
#include <string>

#include "engine/FileCriteria.h"
#include "platform/Env.h"

namespace quillane {

// How files are compared, in the order of the method list ("FindMode" stores 0-3).
enum class CompareMethod : uint8_t {
  EqualContent,    // "100% Equal Files (faster)"
  SimilarContent,  // "Similar Files (slower)"
  SimilarNames,    // "Similar File Names"
  EqualSize,       // "File Size (equal file sizes)"
};

enum class FilterMode : uint8_t {
  ExcludeMatches,      // a file that meets any active criterion is left out
  IncludeOnlyMatches,  // only a file that meets every active criterion is scanned
};

// The user's scan filter.
struct ScanFilterOptions {
  bool enabled = false;
  FilterMode mode = FilterMode::ExcludeMatches;
  FileCriteria criteria;

  // Whether the file meets the criteria as this filter reads them (the mode decides what a
  // match then means).
  bool Matches(const FileFacts& file) const;
  // Why this filter, switched on, would leave out every file (bounds no file can meet at once
  // when only matches are scanned, or that every file meets when matches are left out); ""
  // when some file may pass.
  std::string LeavesOutEverything() const;
};

struct ScanOptions {
  CompareMethod method = CompareMethod::EqualContent;
  float similarity = 95.0f;          // percent, 30-100: the similar methods' threshold
  bool same_extension_only = false;  // compare only files with the same extension
  bool ignore_extensions = false;    // similar names: compare names without their extensions
  bool recurse = true;               // walk subfolders
  bool protect_system = true;        // skip system folders and other users' and own data
  bool skip_empty_files = true;
  bool write_log = false;  // the scan log in the documents folder
  // Keep content hashes between scans, so that unchanged files are not read again.
  bool use_hash_cache = true;
  int priority = 2;        // thread priority level 0-6 (idle ... time-critical)
  ScanFilterOptions filter;
};

// Today at 00:00 local time as a packed DOS date-time: the default of every date setting.
int32_t TodayPacked(Env& env);

// The stored settings of the scan, as calls on a store visitor (see persistence/SettingsIo.h):
// each call names the stored value, its type and default, and the field it fills.
inline constexpr CriteriaSettingNames kFilterSettingNames{
    .folders = "FiltFolders",
    .folder_words_on = "FiltDoNotMarkFolderNames",
    .folder_words = "FiltExcludeFolderNameWords",
    .extensions = "FiltExcludeExt",
    .name_words_on = "FiltDoNotMarkFileNames",
    .name_words = "FiltExcludeFileNameWords",
    .smaller = {"FiltDoNotMarkSmallerFileSize", "FiltSmallerFileSize", "FiltSmallerFileSizeType"},
    .bigger = {"FiltDoNotMarkBiggerFileSize", "FiltBiggerFileSize", "FiltBiggerFileSizeType"},
    .older = {"FiltDoNotMarkOlderFiles", "FiltOlderFilesDate", "FilterDateOlderType"},
    .newer = {"FiltDoNotMarkNewerFiles", "FiltNewerFilesDate", "FilterDateNewerType"},
};

template <typename Visitor>
void VisitSettings(Visitor& v, ScanOptions& o) {
  VisitCriteriaSettings(v, o.filter.criteria, kFilterSettingNames);
  v.Enum("FilterMode", o.filter.mode, FilterMode::ExcludeMatches, FilterMode::IncludeOnlyMatches);
  v.Bool("EnableFilter", o.filter.enabled, false);

  v.Percent("Similarity", o.similarity, 95.0f);
  v.Enum("FindMode", o.method, CompareMethod::EqualContent, CompareMethod::EqualSize);
  v.Bool("ScanEqualExtOnly", o.same_extension_only, false);
  v.Bool("EnableLog", o.write_log, false);
  v.Bool("SkipZeroFiles", o.skip_empty_files, true);
  v.Integer("Priority", o.priority, 2, 0, 6);
  v.Bool("Recurse", o.recurse, true);
  v.Bool("ProtectSysFiles", o.protect_system, true);
  v.Bool("DoNotCompareExt", o.ignore_extensions, false);
  v.Bool("UseHashCache", o.use_hash_cache, true);
}

}  // namespace quillane
