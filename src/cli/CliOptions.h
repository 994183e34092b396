// The command line's arguments, parsed into plain values. Parsing never touches the file system;
// checking folders and files is the commands' job.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillane {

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
  std::vector<std::string> Folders;
  std::vector<std::string> NoSelfScanFolders;
  std::vector<std::string> ExcludeFromAutoCheckFolders;
};

struct TOpenOptions {
  std::string Project;
  std::string Export;
  std::optional<int> DateType;
  bool UseStoredSettings = false;
};

enum class TCommand { Help, Version, Scan, Open };

struct TParsedCommandLine {
  TCommand Command = TCommand::Help;
  TScanOptions Scan;
  TOpenOptions Open;
};

// Parses the arguments after the program name. On bad usage returns nothing and sets error to a
// message for the user.
std::optional<TParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                                   std::string& error);

extern const char* const kUsageText;

}  // namespace quillane
