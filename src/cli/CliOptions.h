// The command line's arguments, parsed into plain values. Parsing never touches the file system;
// checking folders and files is the commands' job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/ActionOptions.h"
#include "engine/ScanOptions.h"
#include "engine/ScanResult.h"
#include "marking/MarkingOptions.h"

namespace quillane {

// A size with its unit.
struct SizeArg {
  int64_t value = 0;
  SizeUnit unit = SizeUnit::Bytes;
};

// A date bound: a packed DOS date-time (the day at 00:00) and the date kind it applies to.
struct DateArg {
  int32_t packed = 0;
  DateKind kind = DateKind::Created;
};

// How the groups are printed.
enum class Listing {
  Human,   // a header line per group, one path per line (control characters escaped)
  Print0,  // each path followed by a NUL, an empty entry between groups
  Json,    // one JSON document
};

// Which files of each group a listing shows.
struct ListingFilter {
  // --omit-first: leave out the file the group keeps, its first unmarked file when anything in
  // it is marked, else its first file (none when every file is marked).
  bool omit_kept = false;
  bool marked_only = false;  // --marked: only the marked files
};

// Options that change settings are optional: only those given override the settings a command
// starts from (the built-in defaults, or the stored ones with --settings).
struct ScanArgs {
  std::optional<CompareMethod> method;
  std::optional<float> similarity;
  std::optional<bool> same_ext;       // "ScanEqualExtOnly"
  std::optional<bool> ignore_ext;     // "DoNotCompareExt"
  std::optional<bool> recurse;        // "Recurse"
  std::optional<bool> protect;        // "ProtectSysFiles"
  std::optional<bool> use_hash_cache;  // "UseHashCache"
  std::optional<bool> skip_empty;     // "SkipZeroFiles"
  std::optional<bool> log;            // "EnableLog"
  std::optional<DateKind> date_kind;  // "CompareDateType"
  bool quiet = false;
  bool use_stored_settings = false;
  std::string export_list;  // ";"-separated export targets
  Listing listing = Listing::Human;
  ListingFilter filter;

  // Marking after the scan.
  std::optional<AutoCheckRule> auto_check;  // "AutoCheckType"; nothing is marked without it
  std::optional<std::string> keep_ext;      // "ExcludeExt", as stored ("*.raw|*.psd")
  std::optional<std::string> keep_words;    // "ExcludeFileNameWords"
  std::optional<SizeArg> keep_smaller;      // "SmallerFileSize" and its unit
  std::optional<SizeArg> keep_bigger;

  // The scan filter; any of these switches it on.
  std::optional<FilterMode> filter_mode;
  std::optional<std::string> filter_ext;
  std::vector<std::string> filter_folders;
  std::optional<std::string> filter_folder_words;
  std::optional<std::string> filter_name_words;
  std::optional<SizeArg> filter_smaller;
  std::optional<SizeArg> filter_bigger;
  std::optional<DateArg> filter_older;
  std::optional<DateArg> filter_newer;

  // The grid's sort column applied at the end of the scan.
  std::optional<SortColumn> sort_column;
  bool sort_descending = false;
  std::vector<std::string> folders;
  std::vector<std::string> no_self_scan_folders;
  std::vector<std::string> exclude_from_auto_check_folders;
  std::vector<std::string> reference_folders;  // both of the above
};

struct OpenArgs {
  std::string project;
  std::string export_list;
  std::optional<DateKind> date_kind;
  bool use_stored_settings = false;
  Listing listing = Listing::Human;
  ListingFilter filter;
};

struct ActArgs {
  std::string project;
  std::optional<ActionKind> action;
  std::string target;
  bool flat = false;
  bool delete_empty_folders = false;
  bool dry_run = false;
  bool yes = false;
  bool use_stored_settings = false;
  bool no_wait = false;  // another action run under way: exit instead of waiting
};

enum class Command { Help, Version, Scan, Open, Act };

struct ParsedCommandLine {
  Command command = Command::Help;
  std::string help_topic;  // Help: "scan", "open" or "act" for one command's help, "" for all
  ScanArgs scan;
  OpenArgs open;
  ActArgs act;
};

// Parses the arguments after the program name. On bad usage returns nothing and sets error to a
// message for the user and, when given, command to the command that was being parsed ("" when
// none was recognised).
std::optional<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                                  std::string& error,
                                                  std::string* command = nullptr);

// The whole usage text, and the help of one command ("scan", "open" or "act"; the whole text
// for anything else).
const std::string& UsageText();
const std::string& CommandHelp(const std::string& command);

}  // namespace quillane
