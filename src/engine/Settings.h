// TSettings: every user option, held in memory. The engine, the marking rules, the actions and
// the command line read their options from it; the settings store loads and saves it.
//
// Threads: the user-interface thread owns it; the scan worker reads the scan fields while a scan
// runs and never writes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Filter.h"
#include "platform/Env.h"

namespace quillane {

// Today at 00:00 local time as a packed DOS date-time: the default of every date setting.
int32_t TodayPacked(TEnv& env);

class TSettings {
 public:
  explicit TSettings(TEnv& env = TEnv::Default());
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // Store a list text and rebuild its list from it.
  void SetExcludeExt(const std::string& text);
  void SetExcludeFileNameWords(const std::string& text);
  void SetQuickCheckExt(const std::string& text);
  void SetQuickCheckFileNameWords(const std::string& text);

  uint8_t AutoCheckType = 3;
  std::string ExcludeExt;
  std::string ExcludeFileNameWords;
  std::vector<std::string> ExcludeExtList;
  std::vector<std::string> ExcludeFileNameWordsList;
  std::string QuickCheckExt;
  std::string QuickCheckFileNameWords;
  std::vector<std::string> QuickCheckExtList;
  std::vector<std::string> QuickCheckFileNameWordsList;
  uint8_t PerformAction = 0;
  uint32_t Columns = 0x7FFFFFFF;
  float Similarity = 95.0f;
  uint8_t FindMode = 0;
  bool ScanEqualExtOnly = false;
  bool MinimizeToTray = false;
  bool LoadLastProject = true;
  bool ShowUserCheckedColor = true;
  bool ShowUserCheckedBold = false;
  bool EnableLog = false;
  bool RemoveSingleFileGroups = false;
  bool SkipZeroFiles = true;
  uint8_t Priority = 2;
  bool Recurse = true;
  std::string MoveToFolder;
  std::string LastFolder;
  bool DoNotMarkSmallerFileSize = false;
  int64_t SmallerFileSize = 0;
  uint8_t SmallerFileSizeType = 0;
  bool DoNotMarkBiggerFileSize = false;
  int64_t BiggerFileSize = 0;
  uint8_t BiggerFileSizeType = 0;
  bool DoNotMarkOlderFiles = false;
  int32_t OlderFilesDate = 0;
  bool DoNotMarkNewerFiles = false;
  int32_t NewerFilesDate = 0;
  bool DoNotMarkFileNames = false;
  bool DoNotMarkFolders = false;
  bool ProtectSysFiles = true;
  bool DeleteEmptyFolders = false;
  uint8_t AfterScan = 0;
  std::vector<std::string> QuickCheckFolders;
  bool QuickCheckSmallerFiles = false;
  int32_t QuickCheckSmallerFileSize = 0;
  uint8_t QuickCheckSmallerFileSizeType = 0;
  bool QuickCheckBiggerFiles = false;
  int32_t QuickCheckBiggerFileSize = 0;
  uint8_t QuickCheckBiggerFileSizeType = 0;
  bool QuickCheckOlderFiles = false;
  int32_t QuickCheckOlderFilesDate = 0;
  bool QuickCheckNewerFiles = false;
  int32_t QuickCheckNewerFilesDate = 0;
  bool QuickCheckFileNamesBool = false;
  bool QuickMatchFullPath = false;
  bool ShowMoveWarning = true;           // stored as "HideMoveWarningMsg"
  bool ShowProtectSysFilesMsg = true;    // stored as "ProtectSysFilesMsg"
  bool ShowDelWholeGroupWarning = true;  // stored as "HideDelWholeGroupWarningMsg"
  bool DoNotCompareExt = false;
  bool PreviewOfficeFiles = true;
  bool KeepFolderStructure = true;
  uint8_t CompareDateType = 0;
  uint8_t QuickDateOlderType = 0;
  uint8_t QuickDateNewerType = 0;
  uint8_t ExcludeDateOlderType = 0;
  uint8_t ExcludeDateNewerType = 0;
  bool PreserveGroupOrder = true;
  // The scan filter, created with the record.
  std::unique_ptr<TFilter> Filter;
};

}  // namespace quillane
