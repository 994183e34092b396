// The command line's arguments, parsed into plain values. Parsing never touches the file system;
// checking the folders is the scan command's job.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillane {

struct TScanOptions {
  int FindMode = 0;  // "FindMode": 0 equal, 1 similar, 2 names, 3 size
  float Similarity = 95.0f;
  bool SameExt = false;       // "ScanEqualExtOnly"
  bool IgnoreExt = false;     // "DoNotCompareExt"
  bool NoRecurse = false;     // "Recurse" off
  bool NoProtect = false;     // "ProtectSysFiles" off
  bool IncludeEmpty = false;  // "SkipZeroFiles" off
  bool Log = false;           // "EnableLog" on
  bool Quiet = false;
  std::string Export;  // ";"-separated export targets
  std::vector<std::string> Folders;
  std::vector<std::string> NoSelfScanFolders;
  std::vector<std::string> ExcludeFromAutoCheckFolders;
};

enum class TCommand { Help, Version, Scan };

struct TParsedCommandLine {
  TCommand Command = TCommand::Help;
  TScanOptions Scan;
};

// Parses the arguments after the program name. On bad usage returns nothing and sets error to a
// message for the user.
std::optional<TParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                                   std::string& error);

extern const char* const kUsageText;

}  // namespace quillane
