#include "persistence/SettingsIo.h"

#include <cmath>
#include <cstdint>

#include "engine/DosDateTime.h"
#include "engine/Text.h"

namespace quillane {
namespace {

const std::string kSettings = "Settings";
const std::string kQuickCheckFolders = "QuickCheckFolders";
const std::string kFiltFolders = "FiltFolders";

// A list text as stored: trimmed; the list is rebuilt only from a text that is not empty.
template <typename Setter>
void LoadList(const TStoreData& d, const std::string& name, std::string& text, Setter rebuild) {
  std::string value = TrimBlanks(d.ReadString(kSettings, name, ""));
  text = value;
  if (!value.empty()) rebuild(value);
}

// Folder values "0", "1", ... up to the first missing or empty one; only existing folders.
std::vector<std::string> LoadFolders(const TStoreData& d, const std::string& key, TEnv& env) {
  std::vector<std::string> folders;
  for (int i = 0;; ++i) {
    std::string folder = d.ReadString(key, std::to_string(i), "");
    if (folder.empty()) break;
    TFileInfo info;
    if (env.Stat(folder, true, info) == 0 && info.Kind == TEntryKind::Folder)
      folders.push_back(WithTrailingSlash(folder));
  }
  return folders;
}

void SaveFolders(TStoreData& d, const std::string& key, const std::vector<std::string>& folders) {
  d.ClearKey(key);
  d.Keys[key];  // the key exists even when empty
  for (size_t i = 0; i < folders.size(); ++i)
    d.WriteString(key, std::to_string(i), folders[i]);
}

// A stored value outside its range gives the default, as a missing one does: a settings file
// edited by hand or written by another version must never make a scan write a project that
// cannot be opened again.
int32_t InRange(const TStoreData& d, const std::string& key, const char* name, int32_t low,
                int32_t high, int32_t fallback) {
  int32_t v = d.ReadInteger(key, name, fallback);
  return v >= low && v <= high ? v : fallback;
}
uint8_t Byte(const TStoreData& d, const char* name, int32_t fallback, int32_t high) {
  return static_cast<uint8_t>(InRange(d, kSettings, name, 0, high, fallback));
}
// A size (never negative) and its unit (bytes, KB, MB).
int32_t Size(const TStoreData& d, const char* name) {
  return InRange(d, kSettings, name, 0, INT32_MAX, 0);
}
uint8_t SizeUnit(const TStoreData& d, const char* name) {
  return Byte(d, name, 0, 2);
}
uint8_t DateKind(const TStoreData& d, const char* name) {
  return Byte(d, name, 0, 2);
}
// A packed date that unpacks to a real day; otherwise today.
int32_t Date(const TStoreData& d, const char* name, int32_t today) {
  int32_t v = d.ReadInteger(kSettings, name, today);
  TCalendarTime t;
  return UnpackDosDateTime(v, t) ? v : today;
}
void LoadFilter(TFilter& f, const TStoreData& d, TEnv& env, int32_t today) {
  f.Folders = LoadFolders(d, kFiltFolders, env);
  f.FilterMode = Byte(d, "FilterMode", 0, 1);
  f.EnableFilter = d.ReadBool(kSettings, "EnableFilter", false);
  f.SetExcludeExt(TrimBlanks(d.ReadString(kSettings, "FiltExcludeExt", "")));
  f.FiltDoNotMarkSmallerFileSize = d.ReadBool(kSettings, "FiltDoNotMarkSmallerFileSize", false);
  f.FiltSmallerFileSize = Size(d, "FiltSmallerFileSize");
  f.FiltSmallerFileSizeType = SizeUnit(d, "FiltSmallerFileSizeType");
  f.FiltDoNotMarkBiggerFileSize = d.ReadBool(kSettings, "FiltDoNotMarkBiggerFileSize", false);
  f.FiltBiggerFileSize = Size(d, "FiltBiggerFileSize");
  f.FiltBiggerFileSizeType = SizeUnit(d, "FiltBiggerFileSizeType");
  f.FiltDoNotMarkOlderFiles = d.ReadBool(kSettings, "FiltDoNotMarkOlderFiles", false);
  f.FiltOlderFilesDate = Date(d, "FiltOlderFilesDate", today);
  f.FiltDoNotMarkNewerFiles = d.ReadBool(kSettings, "FiltDoNotMarkNewerFiles", false);
  f.FiltNewerFilesDate = Date(d, "FiltNewerFilesDate", today);
  f.FiltDoNotMarkFileNames = d.ReadBool(kSettings, "FiltDoNotMarkFileNames", false);
  f.FiltDoNotMarkFolderNames = d.ReadBool(kSettings, "FiltDoNotMarkFolderNames", false);
  f.SetExcludeFileNameWords(TrimBlanks(d.ReadString(kSettings, "FiltExcludeFileNameWords", "")));
  f.SetExcludeFolderNameWords(
      TrimBlanks(d.ReadString(kSettings, "FiltExcludeFolderNameWords", "")));
  f.FilterDateOlderType = DateKind(d, "FilterDateOlderType");
  f.FilterDateNewerType = DateKind(d, "FilterDateNewerType");
}

void SaveFilter(const TFilter& f, TStoreData& d) {
  SaveFolders(d, kFiltFolders, f.Folders);
  d.WriteInteger(kSettings, "FilterMode", f.FilterMode);
  d.WriteBool(kSettings, "EnableFilter", f.EnableFilter);
  d.WriteString(kSettings, "FiltExcludeExt", f.FiltExcludeExt);
  d.WriteBool(kSettings, "FiltDoNotMarkSmallerFileSize", f.FiltDoNotMarkSmallerFileSize);
  d.WriteInteger(kSettings, "FiltSmallerFileSize", static_cast<int32_t>(f.FiltSmallerFileSize));
  d.WriteInteger(kSettings, "FiltSmallerFileSizeType", f.FiltSmallerFileSizeType);
  d.WriteBool(kSettings, "FiltDoNotMarkBiggerFileSize", f.FiltDoNotMarkBiggerFileSize);
  d.WriteInteger(kSettings, "FiltBiggerFileSize", static_cast<int32_t>(f.FiltBiggerFileSize));
  d.WriteInteger(kSettings, "FiltBiggerFileSizeType", f.FiltBiggerFileSizeType);
  d.WriteBool(kSettings, "FiltDoNotMarkOlderFiles", f.FiltDoNotMarkOlderFiles);
  d.WriteInteger(kSettings, "FiltOlderFilesDate", f.FiltOlderFilesDate);
  d.WriteBool(kSettings, "FiltDoNotMarkNewerFiles", f.FiltDoNotMarkNewerFiles);
  d.WriteInteger(kSettings, "FiltNewerFilesDate", f.FiltNewerFilesDate);
  d.WriteBool(kSettings, "FiltDoNotMarkFileNames", f.FiltDoNotMarkFileNames);
  d.WriteBool(kSettings, "FiltDoNotMarkFolderNames", f.FiltDoNotMarkFolderNames);
  d.WriteString(kSettings, "FiltExcludeFileNameWords", f.FiltExcludeFileNameWords);
  d.WriteString(kSettings, "FiltExcludeFolderNameWords", f.FiltExcludeFolderNameWords);
  d.WriteInteger(kSettings, "FilterDateOlderType", f.FilterDateOlderType);
  d.WriteInteger(kSettings, "FilterDateNewerType", f.FilterDateNewerType);
}

bool Bool(const TStoreData& d, const char* name, bool fallback) {
  return d.ReadBool(kSettings, name, fallback);
}
// The warning flags: the stored text "0" shows the warning, any other text hides it.
bool Shown(const TStoreData& d, const char* name) {
  return d.ReadString(kSettings, name, "0") == "0";
}

}  // namespace

void LoadSettings(TSettings& s, const TStoreData& d, TEnv& env) {
  int32_t today = TodayPacked(env);
  LoadFilter(*s.Filter, d, env, today);
  s.AutoCheckType = Byte(d, "AutoCheckType", 3, 8);
  LoadList(d, "ExcludeExt", s.ExcludeExt,
           [&](const std::string& t) { s.ExcludeExtList = SplitBar(t); });
  LoadList(d, "ExcludeFileNameWords", s.ExcludeFileNameWords,
           [&](const std::string& t) { s.ExcludeFileNameWordsList = SplitBar(t); });
  LoadList(d, "QuickCheckExt", s.QuickCheckExt,
           [&](const std::string& t) { s.QuickCheckExtList = SplitBar(t); });
  LoadList(d, "QuickCheckFileNameWords", s.QuickCheckFileNameWords,
           [&](const std::string& t) { s.QuickCheckFileNameWordsList = SplitBar(t); });
  s.PerformAction = Byte(d, "PerformAction", 0, 4);
  s.Columns = static_cast<uint32_t>(d.ReadInteger(kSettings, "Columns", 0x7FFFFFFF));
  double similarity = d.ReadFloat(kSettings, "Similarity", 95.0);
  s.Similarity = std::isfinite(similarity) && similarity >= 30 && similarity <= 100
                     ? static_cast<float>(similarity)
                     : 95.0f;
  s.FindMode = Byte(d, "FindMode", 0, 3);
  s.ScanEqualExtOnly = Bool(d, "ScanEqualExtOnly", false);
  s.MinimizeToTray = Bool(d, "MinimizeToTray", false);
  s.LoadLastProject = Bool(d, "LoadLastProject", true);
  s.ShowUserCheckedColor = Bool(d, "ShowUserCheckedColor", true);
  s.ShowUserCheckedBold = Bool(d, "ShowUserCheckedBold", false);
  s.EnableLog = Bool(d, "EnableLog", false);
  s.RemoveSingleFileGroups = Bool(d, "RemoveSingleFileGroups", false);
  s.SkipZeroFiles = Bool(d, "SkipZeroFiles", true);
  s.Priority = Byte(d, "Priority", 2, 6);
  s.Recurse = Bool(d, "Recurse", true);
  s.MoveToFolder = d.ReadString(kSettings, "MoveToFolder", "");
  s.LastFolder = d.ReadString(kSettings, "LastFolder", "");
  s.DoNotMarkSmallerFileSize = Bool(d, "DoNotMarkSmallerFileSize", false);
  s.SmallerFileSize = Size(d, "SmallerFileSize");
  s.SmallerFileSizeType = SizeUnit(d, "SmallerFileSizeType");
  s.DoNotMarkBiggerFileSize = Bool(d, "DoNotMarkBiggerFileSize", false);
  s.BiggerFileSize = Size(d, "BiggerFileSize");
  s.BiggerFileSizeType = SizeUnit(d, "BiggerFileSizeType");
  s.DoNotMarkOlderFiles = Bool(d, "DoNotMarkOlderFiles", false);
  s.OlderFilesDate = Date(d, "OlderFilesDate", today);
  s.DoNotMarkNewerFiles = Bool(d, "DoNotMarkNewerFiles", false);
  s.NewerFilesDate = Date(d, "NewerFilesDate", today);
  s.DoNotMarkFileNames = Bool(d, "DoNotMarkFileNames", false);
  s.DoNotMarkFolders = Bool(d, "DoNotMarkFolders", false);
  s.ProtectSysFiles = Bool(d, "ProtectSysFiles", true);
  s.DeleteEmptyFolders = Bool(d, "DeleteEmptyFolders", false);
  s.AfterScan = Byte(d, "AfterScan", 0, 6);
  s.QuickCheckSmallerFiles = Bool(d, "QuickCheckSmallerFiles", false);
  s.QuickCheckSmallerFileSize = Size(d, "QuickCheckSmallerFileSize");
  s.QuickCheckSmallerFileSizeType = SizeUnit(d, "QuickCheckSmallerFileSizeType");
  s.QuickCheckBiggerFiles = Bool(d, "QuickCheckBiggerFiles", false);
  s.QuickCheckBiggerFileSize = Size(d, "QuickCheckBiggerFileSize");
  s.QuickCheckBiggerFileSizeType = SizeUnit(d, "QuickCheckBiggerFileSizeType");
  s.QuickCheckOlderFiles = Bool(d, "QuickCheckOlderFiles", false);
  s.QuickCheckOlderFilesDate = Date(d, "QuickCheckOlderFilesDate", today);
  s.QuickCheckNewerFiles = Bool(d, "QuickCheckNewerFiles", false);
  s.QuickCheckNewerFilesDate = Date(d, "QuickCheckNewerFilesDate", today);
  s.QuickCheckFileNamesBool = Bool(d, "QuickCheckFileNamesBool", false);
  s.QuickMatchFullPath = Bool(d, "QuickMatchFullPath", false);
  s.ShowMoveWarning = Shown(d, "HideMoveWarningMsg");
  s.ShowProtectSysFilesMsg = Shown(d, "ProtectSysFilesMsg");
  s.ShowDelWholeGroupWarning = Shown(d, "HideDelWholeGroupWarningMsg");
  s.DoNotCompareExt = Bool(d, "DoNotCompareExt", false);
  s.PreviewOfficeFiles = Bool(d, "PreviewOfficeFiles", true);
  s.KeepFolderStructure = Bool(d, "KeepFolderStructure", true);
  s.CompareDateType = DateKind(d, "CompareDateType");
  s.QuickDateOlderType = DateKind(d, "QuickDateOlderType");
  s.QuickDateNewerType = DateKind(d, "QuickDateNewerType");
  s.ExcludeDateOlderType = DateKind(d, "ExcludeDateOlderType");
  s.ExcludeDateNewerType = DateKind(d, "ExcludeDateNewerType");
  s.PreserveGroupOrder = Bool(d, "PreserveGroupOrder", true);
  s.QuickCheckFolders = LoadFolders(d, kQuickCheckFolders, env);
}

void SaveSettings(const TSettings& s, TStoreData& d) {
  SaveFilter(*s.Filter, d);
  auto i = [&](const char* name, int32_t v) { d.WriteInteger(kSettings, name, v); };
  auto b = [&](const char* name, bool v) { d.WriteBool(kSettings, name, v); };
  auto t = [&](const char* name, const std::string& v) { d.WriteString(kSettings, name, v); };
  i("AutoCheckType", s.AutoCheckType);
  t("ExcludeExt", s.ExcludeExt);
  t("ExcludeFileNameWords", s.ExcludeFileNameWords);
  t("QuickCheckExt", s.QuickCheckExt);
  t("QuickCheckFileNameWords", s.QuickCheckFileNameWords);
  i("PerformAction", s.PerformAction);
  i("Columns", static_cast<int32_t>(s.Columns));
  d.WriteFloat(kSettings, "Similarity", static_cast<double>(s.Similarity));
  i("FindMode", s.FindMode);
  b("ScanEqualExtOnly", s.ScanEqualExtOnly);
  b("MinimizeToTray", s.MinimizeToTray);
  b("LoadLastProject", s.LoadLastProject);
  b("ShowUserCheckedColor", s.ShowUserCheckedColor);
  b("ShowUserCheckedBold", s.ShowUserCheckedBold);
  b("EnableLog", s.EnableLog);
  b("RemoveSingleFileGroups", s.RemoveSingleFileGroups);
  b("SkipZeroFiles", s.SkipZeroFiles);
  i("Priority", s.Priority);
  b("Recurse", s.Recurse);
  t("MoveToFolder", s.MoveToFolder);
  t("LastFolder", s.LastFolder);
  b("DoNotMarkSmallerFileSize", s.DoNotMarkSmallerFileSize);
  i("SmallerFileSize", static_cast<int32_t>(s.SmallerFileSize));  // the low 32 bits
  i("SmallerFileSizeType", s.SmallerFileSizeType);
  b("DoNotMarkBiggerFileSize", s.DoNotMarkBiggerFileSize);
  i("BiggerFileSize", static_cast<int32_t>(s.BiggerFileSize));
  i("BiggerFileSizeType", s.BiggerFileSizeType);
  b("DoNotMarkOlderFiles", s.DoNotMarkOlderFiles);
  i("OlderFilesDate", s.OlderFilesDate);
  b("DoNotMarkNewerFiles", s.DoNotMarkNewerFiles);
  i("NewerFilesDate", s.NewerFilesDate);
  b("DoNotMarkFileNames", s.DoNotMarkFileNames);
  b("DoNotMarkFolders", s.DoNotMarkFolders);
  b("ProtectSysFiles", s.ProtectSysFiles);
  b("DeleteEmptyFolders", s.DeleteEmptyFolders);
  i("AfterScan", s.AfterScan);
  b("QuickCheckSmallerFiles", s.QuickCheckSmallerFiles);
  i("QuickCheckSmallerFileSize", s.QuickCheckSmallerFileSize);
  i("QuickCheckSmallerFileSizeType", s.QuickCheckSmallerFileSizeType);
  b("QuickCheckBiggerFiles", s.QuickCheckBiggerFiles);
  i("QuickCheckBiggerFileSize", s.QuickCheckBiggerFileSize);
  i("QuickCheckBiggerFileSizeType", s.QuickCheckBiggerFileSizeType);
  b("QuickCheckOlderFiles", s.QuickCheckOlderFiles);
  i("QuickCheckOlderFilesDate", s.QuickCheckOlderFilesDate);
  b("QuickCheckNewerFiles", s.QuickCheckNewerFiles);
  i("QuickCheckNewerFilesDate", s.QuickCheckNewerFilesDate);
  b("QuickCheckFileNamesBool", s.QuickCheckFileNamesBool);
  b("QuickMatchFullPath", s.QuickMatchFullPath);
  t("HideMoveWarningMsg", s.ShowMoveWarning ? "0" : "-1");
  t("ProtectSysFilesMsg", s.ShowProtectSysFilesMsg ? "0" : "-1");
  t("HideDelWholeGroupWarningMsg", s.ShowDelWholeGroupWarning ? "0" : "-1");
  b("DoNotCompareExt", s.DoNotCompareExt);
  b("PreviewOfficeFiles", s.PreviewOfficeFiles);
  b("KeepFolderStructure", s.KeepFolderStructure);
  i("CompareDateType", s.CompareDateType);
  i("QuickDateOlderType", s.QuickDateOlderType);
  i("QuickDateNewerType", s.QuickDateNewerType);
  i("ExcludeDateOlderType", s.ExcludeDateOlderType);
  i("ExcludeDateNewerType", s.ExcludeDateNewerType);
  b("PreserveGroupOrder", s.PreserveGroupOrder);
  SaveFolders(d, kQuickCheckFolders, s.QuickCheckFolders);
}

void LoadSettings(TSettings& settings, const TSettingsStore& store, TEnv& env) {
  LoadSettings(settings, store.Read(), env);
}

int SaveSettings(const TSettings& settings, TSettingsStore& store) {
  return store.Update([&](TStoreData& d) { SaveSettings(settings, d); });
}

std::optional<std::string> CheckAfterScanAction(const TSettings& settings) {
  switch (settings.AfterScan) {
    case 3:
    case 6:
      return "You don't have permissions to log-off or shutdown the system!\r\nPlease change "
             "the after scan setting.";
    case 4:
      return "Stand-by is not supported on this system!\r\nPlease change the after scan setting.";
    case 5:
      return "Hibernate is not supported on this system!\r\nPlease change the after scan "
             "setting.";
    default:
      return std::nullopt;
  }
}

}  // namespace quillane
