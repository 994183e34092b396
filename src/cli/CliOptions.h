// The command line's arguments, parsed into plain values. Parsing never touches the file system;
// checking folders and files is the commands' job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillane {

// A size with its unit: 0 bytes, 1 KiB, 2 MiB.
struct TSize {
  int64_t Value = 0;
  uint8_t Unit = 0;
};

// A date bound: a packed DOS date-time (the day at 00:00) and the date kind it applies to.
struct TDateBound {
  int32_t Packed = 0;
  int DateType = 0;
};

// How the groups are printed.
enum class TListing {
  Human,   // a header line per group, one path per line (control characters escaped)
  Print0,  // each path followed by a NUL, an empty entry between groups
  Json,    // one JSON document
};

// Options that change settings are optional: only those given override the settings a command
// starts from (the built-in defaults, or the stored ones with --settings).
struct TScanOptions {
  std::optional<int> FindMode;  // "FindMode": 0 equal, 1 similar, 2 names, 3 size
  std::optional<float> Similarity;
  std::optional<bool> SameExt;    // "ScanEqualExtOnly"
  std::optional<bool> IgnoreExt;  // "DoNotCompareExt"
  std::optional<bool> Recurse;    // "Recurse"
  std::optional<bool> Protect;    // "ProtectSysFiles"
  std::optional<bool> SkipEmpty;  // "SkipZeroFiles"
  std::optional<bool> Log;        // "EnableLog"
  std::optional<int> DateType;    // "CompareDateType"
  bool Quiet = false;
  bool UseStoredSettings = false;
  std::string Export;  // ";"-separated export targets
  TListing Listing = TListing::Human;
  bool OmitFirst = false;  // leave out the first file of each group

  // Marking after the scan.
  std::optional<int> AutoCheck;          // "AutoCheckType"; nothing is marked without it
  std::optional<std::string> KeepExt;    // "ExcludeExt", as stored ("*.raw|*.psd")
  std::optional<std::string> KeepWords;  // "ExcludeFileNameWords"
  std::optional<TSize> KeepSmaller;      // "SmallerFileSize" and its unit
  std::optional<TSize> KeepBigger;

  // The scan filter; any of these switches it on.
  std::optional<int> FilterMode;  // 0 exclude, 1 include
  std::optional<std::string> FilterExt;
  std::vector<std::string> FilterFolders;
  std::optional<std::string> FilterFolderWords;
  std::optional<std::string> FilterNameWords;
  std::optional<TSize> FilterSmaller;
  std::optional<TSize> FilterBigger;
  std::optional<TDateBound> FilterOlder;
  std::optional<TDateBound> FilterNewer;

  // The grid's sort column applied at the end of the scan: 1 name ... 8 group.
  std::optional<int> SortColumn;
  bool SortDescending = false;
  std::vector<std::string> Folders;
  std::vector<std::string> NoSelfScanFolders;
  std::vector<std::string> ExcludeFromAutoCheckFolders;
};

struct TOpenOptions {
  std::string Project;
  std::string Export;
  std::optional<int> DateType;
  bool UseStoredSettings = false;
  TListing Listing = TListing::Human;
  bool OmitFirst = false;
};

struct TActOptions {
  std::string Project;
  int Action = -1;  // "PerformAction" 0-4
  std::string Target;
  bool Flat = false;
  bool DeleteEmptyFolders = false;
  bool DryRun = false;
  bool Yes = false;
  bool UseStoredSettings = false;
};

enum class TCommand { Help, Version, Scan, Open, Act };

struct TParsedCommandLine {
  TCommand Command = TCommand::Help;
  std::string HelpTopic;  // Help: "scan", "open" or "act" for one command's help, "" for all
  TScanOptions Scan;
  TOpenOptions Open;
  TActOptions Act;
};

// Parses the arguments after the program name. On bad usage returns nothing and sets error to a
// message for the user and, when given, command to the command that was being parsed ("" when
// none was recognised).
std::optional<TParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                                   std::string& error,
                                                   std::string* command = nullptr);

// The whole usage text, and the help of one command ("scan", "open" or "act"; the whole text
// for anything else).
const std::string& UsageText();
const std::string& CommandHelp(const std::string& command);

}  // namespace quillane
