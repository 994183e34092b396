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
void LoadList(const StoreData& d, const std::string& name, std::string& text, Setter rebuild) {
  std::string value = TrimBlanks(d.ReadString(kSettings, name, ""));
  text = value;
  if (!value.empty()) rebuild(value);
}

// Folder values "0", "1", ... up to the first missing or empty one; only existing folders.
std::vector<std::string> LoadFolders(const StoreData& d, const std::string& key, Env& env) {
  std::vector<std::string> folders;
  for (int i = 0;; ++i) {
    std::string folder = d.ReadString(key, std::to_string(i), "");
    if (folder.empty()) break;
    FileInfo info;
    if (env.Stat(folder, true, info) == 0 && info.kind == EntryKind::Folder)
      folders.push_back(WithTrailingSlash(folder));
  }
  return folders;
}

void SaveFolders(StoreData& d, const std::string& key, const std::vector<std::string>& folders) {
  d.ClearKey(key);
  d.keys[key];  // the key exists even when empty
  for (size_t i = 0; i < folders.size(); ++i)
    d.WriteString(key, std::to_string(i), folders[i]);
}

// A stored value outside its range gives the default, as a missing one does: a settings file
// edited by hand or written by another version must never make a scan write a project that
// cannot be opened again.
int32_t InRange(const StoreData& d, const std::string& key, const char* name, int32_t low,
                int32_t high, int32_t fallback) {
  int32_t v = d.ReadInteger(key, name, fallback);
  return v >= low && v <= high ? v : fallback;
}
uint8_t Byte(const StoreData& d, const char* name, int32_t fallback, int32_t high) {
  return static_cast<uint8_t>(InRange(d, kSettings, name, 0, high, fallback));
}
// A size (never negative) and its unit (bytes, KB, MB).
int32_t Size(const StoreData& d, const char* name) {
  return InRange(d, kSettings, name, 0, INT32_MAX, 0);
}
uint8_t SizeUnit(const StoreData& d, const char* name) {
  return Byte(d, name, 0, 2);
}
uint8_t DateKind(const StoreData& d, const char* name) {
  return Byte(d, name, 0, 2);
}
// A packed date that unpacks to a real day; otherwise today.
int32_t Date(const StoreData& d, const char* name, int32_t today) {
  int32_t v = d.ReadInteger(kSettings, name, today);
  CalendarTime t;
  return UnpackDosDateTime(v, t) ? v : today;
}
void LoadFilter(FilterSettings& f, const StoreData& d, Env& env, int32_t today) {
  f.folders = LoadFolders(d, kFiltFolders, env);
  f.filter_mode = Byte(d, "FilterMode", 0, 1);
  f.enable_filter = d.ReadBool(kSettings, "EnableFilter", false);
  f.SetExcludeExt(TrimBlanks(d.ReadString(kSettings, "FiltExcludeExt", "")));
  f.filt_do_not_mark_smaller_file_size =
      d.ReadBool(kSettings, "FiltDoNotMarkSmallerFileSize", false);
  f.filt_smaller_file_size = Size(d, "FiltSmallerFileSize");
  f.filt_smaller_file_size_type = SizeUnit(d, "FiltSmallerFileSizeType");
  f.filt_do_not_mark_bigger_file_size = d.ReadBool(kSettings, "FiltDoNotMarkBiggerFileSize", false);
  f.filt_bigger_file_size = Size(d, "FiltBiggerFileSize");
  f.filt_bigger_file_size_type = SizeUnit(d, "FiltBiggerFileSizeType");
  f.filt_do_not_mark_older_files = d.ReadBool(kSettings, "FiltDoNotMarkOlderFiles", false);
  f.filt_older_files_date = Date(d, "FiltOlderFilesDate", today);
  f.filt_do_not_mark_newer_files = d.ReadBool(kSettings, "FiltDoNotMarkNewerFiles", false);
  f.filt_newer_files_date = Date(d, "FiltNewerFilesDate", today);
  f.filt_do_not_mark_file_names = d.ReadBool(kSettings, "FiltDoNotMarkFileNames", false);
  f.filt_do_not_mark_folder_names = d.ReadBool(kSettings, "FiltDoNotMarkFolderNames", false);
  f.SetExcludeFileNameWords(TrimBlanks(d.ReadString(kSettings, "FiltExcludeFileNameWords", "")));
  f.SetExcludeFolderNameWords(
      TrimBlanks(d.ReadString(kSettings, "FiltExcludeFolderNameWords", "")));
  f.filter_date_older_type = DateKind(d, "FilterDateOlderType");
  f.filter_date_newer_type = DateKind(d, "FilterDateNewerType");
}

void SaveFilter(const FilterSettings& f, StoreData& d) {
  SaveFolders(d, kFiltFolders, f.folders);
  d.WriteInteger(kSettings, "FilterMode", f.filter_mode);
  d.WriteBool(kSettings, "EnableFilter", f.enable_filter);
  d.WriteString(kSettings, "FiltExcludeExt", f.filt_exclude_ext);
  d.WriteBool(kSettings, "FiltDoNotMarkSmallerFileSize", f.filt_do_not_mark_smaller_file_size);
  d.WriteInteger(kSettings, "FiltSmallerFileSize", static_cast<int32_t>(f.filt_smaller_file_size));
  d.WriteInteger(kSettings, "FiltSmallerFileSizeType", f.filt_smaller_file_size_type);
  d.WriteBool(kSettings, "FiltDoNotMarkBiggerFileSize", f.filt_do_not_mark_bigger_file_size);
  d.WriteInteger(kSettings, "FiltBiggerFileSize", static_cast<int32_t>(f.filt_bigger_file_size));
  d.WriteInteger(kSettings, "FiltBiggerFileSizeType", f.filt_bigger_file_size_type);
  d.WriteBool(kSettings, "FiltDoNotMarkOlderFiles", f.filt_do_not_mark_older_files);
  d.WriteInteger(kSettings, "FiltOlderFilesDate", f.filt_older_files_date);
  d.WriteBool(kSettings, "FiltDoNotMarkNewerFiles", f.filt_do_not_mark_newer_files);
  d.WriteInteger(kSettings, "FiltNewerFilesDate", f.filt_newer_files_date);
  d.WriteBool(kSettings, "FiltDoNotMarkFileNames", f.filt_do_not_mark_file_names);
  d.WriteBool(kSettings, "FiltDoNotMarkFolderNames", f.filt_do_not_mark_folder_names);
  d.WriteString(kSettings, "FiltExcludeFileNameWords", f.filt_exclude_file_name_words);
  d.WriteString(kSettings, "FiltExcludeFolderNameWords", f.filt_exclude_folder_name_words);
  d.WriteInteger(kSettings, "FilterDateOlderType", f.filter_date_older_type);
  d.WriteInteger(kSettings, "FilterDateNewerType", f.filter_date_newer_type);
}

bool Bool(const StoreData& d, const char* name, bool fallback) {
  return d.ReadBool(kSettings, name, fallback);
}
// The warning flags: the stored text "0" shows the warning, any other text hides it.
bool Shown(const StoreData& d, const char* name) {
  return d.ReadString(kSettings, name, "0") == "0";
}

}  // namespace

void LoadSettings(Settings& s, const StoreData& d, Env& env) {
  int32_t today = TodayPacked(env);
  LoadFilter(*s.filter, d, env, today);
  s.auto_check_type = Byte(d, "AutoCheckType", 3, 8);
  LoadList(d, "ExcludeExt", s.exclude_ext,
           [&](const std::string& t) { s.exclude_ext_list = SplitBar(t); });
  LoadList(d, "ExcludeFileNameWords", s.exclude_file_name_words,
           [&](const std::string& t) { s.exclude_file_name_words_list = SplitBar(t); });
  LoadList(d, "QuickCheckExt", s.quick_check_ext,
           [&](const std::string& t) { s.quick_check_ext_list = SplitBar(t); });
  LoadList(d, "QuickCheckFileNameWords", s.quick_check_file_name_words,
           [&](const std::string& t) { s.quick_check_file_name_words_list = SplitBar(t); });
  s.perform_action = Byte(d, "PerformAction", 0, 4);
  s.columns = static_cast<uint32_t>(d.ReadInteger(kSettings, "Columns", 0x7FFFFFFF));
  double similarity = d.ReadFloat(kSettings, "Similarity", 95.0);
  s.similarity = std::isfinite(similarity) && similarity >= 30 && similarity <= 100
                     ? static_cast<float>(similarity)
                     : 95.0f;
  s.find_mode = Byte(d, "FindMode", 0, 3);
  s.scan_equal_ext_only = Bool(d, "ScanEqualExtOnly", false);
  s.minimize_to_tray = Bool(d, "MinimizeToTray", false);
  s.load_last_project = Bool(d, "LoadLastProject", true);
  s.show_user_checked_color = Bool(d, "ShowUserCheckedColor", true);
  s.show_user_checked_bold = Bool(d, "ShowUserCheckedBold", false);
  s.enable_log = Bool(d, "EnableLog", false);
  s.remove_single_file_groups = Bool(d, "RemoveSingleFileGroups", false);
  s.skip_zero_files = Bool(d, "SkipZeroFiles", true);
  s.priority = Byte(d, "Priority", 2, 6);
  s.recurse = Bool(d, "Recurse", true);
  s.move_to_folder = d.ReadString(kSettings, "MoveToFolder", "");
  s.last_folder = d.ReadString(kSettings, "LastFolder", "");
  s.do_not_mark_smaller_file_size = Bool(d, "DoNotMarkSmallerFileSize", false);
  s.smaller_file_size = Size(d, "SmallerFileSize");
  s.smaller_file_size_type = SizeUnit(d, "SmallerFileSizeType");
  s.do_not_mark_bigger_file_size = Bool(d, "DoNotMarkBiggerFileSize", false);
  s.bigger_file_size = Size(d, "BiggerFileSize");
  s.bigger_file_size_type = SizeUnit(d, "BiggerFileSizeType");
  s.do_not_mark_older_files = Bool(d, "DoNotMarkOlderFiles", false);
  s.older_files_date = Date(d, "OlderFilesDate", today);
  s.do_not_mark_newer_files = Bool(d, "DoNotMarkNewerFiles", false);
  s.newer_files_date = Date(d, "NewerFilesDate", today);
  s.do_not_mark_file_names = Bool(d, "DoNotMarkFileNames", false);
  s.do_not_mark_folders = Bool(d, "DoNotMarkFolders", false);
  s.protect_sys_files = Bool(d, "ProtectSysFiles", true);
  s.delete_empty_folders = Bool(d, "DeleteEmptyFolders", false);
  s.after_scan = Byte(d, "AfterScan", 0, 6);
  s.quick_check_smaller_files = Bool(d, "QuickCheckSmallerFiles", false);
  s.quick_check_smaller_file_size = Size(d, "QuickCheckSmallerFileSize");
  s.quick_check_smaller_file_size_type = SizeUnit(d, "QuickCheckSmallerFileSizeType");
  s.quick_check_bigger_files = Bool(d, "QuickCheckBiggerFiles", false);
  s.quick_check_bigger_file_size = Size(d, "QuickCheckBiggerFileSize");
  s.quick_check_bigger_file_size_type = SizeUnit(d, "QuickCheckBiggerFileSizeType");
  s.quick_check_older_files = Bool(d, "QuickCheckOlderFiles", false);
  s.quick_check_older_files_date = Date(d, "QuickCheckOlderFilesDate", today);
  s.quick_check_newer_files = Bool(d, "QuickCheckNewerFiles", false);
  s.quick_check_newer_files_date = Date(d, "QuickCheckNewerFilesDate", today);
  s.quick_check_file_names_bool = Bool(d, "QuickCheckFileNamesBool", false);
  s.quick_match_full_path = Bool(d, "QuickMatchFullPath", false);
  s.show_move_warning = Shown(d, "HideMoveWarningMsg");
  s.show_protect_sys_files_msg = Shown(d, "ProtectSysFilesMsg");
  s.show_del_whole_group_warning = Shown(d, "HideDelWholeGroupWarningMsg");
  s.do_not_compare_ext = Bool(d, "DoNotCompareExt", false);
  s.preview_office_files = Bool(d, "PreviewOfficeFiles", true);
  s.keep_folder_structure = Bool(d, "KeepFolderStructure", true);
  s.compare_date_type = DateKind(d, "CompareDateType");
  s.quick_date_older_type = DateKind(d, "QuickDateOlderType");
  s.quick_date_newer_type = DateKind(d, "QuickDateNewerType");
  s.exclude_date_older_type = DateKind(d, "ExcludeDateOlderType");
  s.exclude_date_newer_type = DateKind(d, "ExcludeDateNewerType");
  s.preserve_group_order = Bool(d, "PreserveGroupOrder", true);
  s.quick_check_folders = LoadFolders(d, kQuickCheckFolders, env);
}

void SaveSettings(const Settings& s, StoreData& d) {
  SaveFilter(*s.filter, d);
  auto i = [&](const char* name, int32_t v) { d.WriteInteger(kSettings, name, v); };
  auto b = [&](const char* name, bool v) { d.WriteBool(kSettings, name, v); };
  auto t = [&](const char* name, const std::string& v) { d.WriteString(kSettings, name, v); };
  i("AutoCheckType", s.auto_check_type);
  t("ExcludeExt", s.exclude_ext);
  t("ExcludeFileNameWords", s.exclude_file_name_words);
  t("QuickCheckExt", s.quick_check_ext);
  t("QuickCheckFileNameWords", s.quick_check_file_name_words);
  i("PerformAction", s.perform_action);
  i("Columns", static_cast<int32_t>(s.columns));
  d.WriteFloat(kSettings, "Similarity", static_cast<double>(s.similarity));
  i("FindMode", s.find_mode);
  b("ScanEqualExtOnly", s.scan_equal_ext_only);
  b("MinimizeToTray", s.minimize_to_tray);
  b("LoadLastProject", s.load_last_project);
  b("ShowUserCheckedColor", s.show_user_checked_color);
  b("ShowUserCheckedBold", s.show_user_checked_bold);
  b("EnableLog", s.enable_log);
  b("RemoveSingleFileGroups", s.remove_single_file_groups);
  b("SkipZeroFiles", s.skip_zero_files);
  i("Priority", s.priority);
  b("Recurse", s.recurse);
  t("MoveToFolder", s.move_to_folder);
  t("LastFolder", s.last_folder);
  b("DoNotMarkSmallerFileSize", s.do_not_mark_smaller_file_size);
  i("SmallerFileSize", static_cast<int32_t>(s.smaller_file_size));  // the low 32 bits
  i("SmallerFileSizeType", s.smaller_file_size_type);
  b("DoNotMarkBiggerFileSize", s.do_not_mark_bigger_file_size);
  i("BiggerFileSize", static_cast<int32_t>(s.bigger_file_size));
  i("BiggerFileSizeType", s.bigger_file_size_type);
  b("DoNotMarkOlderFiles", s.do_not_mark_older_files);
  i("OlderFilesDate", s.older_files_date);
  b("DoNotMarkNewerFiles", s.do_not_mark_newer_files);
  i("NewerFilesDate", s.newer_files_date);
  b("DoNotMarkFileNames", s.do_not_mark_file_names);
  b("DoNotMarkFolders", s.do_not_mark_folders);
  b("ProtectSysFiles", s.protect_sys_files);
  b("DeleteEmptyFolders", s.delete_empty_folders);
  i("AfterScan", s.after_scan);
  b("QuickCheckSmallerFiles", s.quick_check_smaller_files);
  i("QuickCheckSmallerFileSize", s.quick_check_smaller_file_size);
  i("QuickCheckSmallerFileSizeType", s.quick_check_smaller_file_size_type);
  b("QuickCheckBiggerFiles", s.quick_check_bigger_files);
  i("QuickCheckBiggerFileSize", s.quick_check_bigger_file_size);
  i("QuickCheckBiggerFileSizeType", s.quick_check_bigger_file_size_type);
  b("QuickCheckOlderFiles", s.quick_check_older_files);
  i("QuickCheckOlderFilesDate", s.quick_check_older_files_date);
  b("QuickCheckNewerFiles", s.quick_check_newer_files);
  i("QuickCheckNewerFilesDate", s.quick_check_newer_files_date);
  b("QuickCheckFileNamesBool", s.quick_check_file_names_bool);
  b("QuickMatchFullPath", s.quick_match_full_path);
  t("HideMoveWarningMsg", s.show_move_warning ? "0" : "-1");
  t("ProtectSysFilesMsg", s.show_protect_sys_files_msg ? "0" : "-1");
  t("HideDelWholeGroupWarningMsg", s.show_del_whole_group_warning ? "0" : "-1");
  b("DoNotCompareExt", s.do_not_compare_ext);
  b("PreviewOfficeFiles", s.preview_office_files);
  b("KeepFolderStructure", s.keep_folder_structure);
  i("CompareDateType", s.compare_date_type);
  i("QuickDateOlderType", s.quick_date_older_type);
  i("QuickDateNewerType", s.quick_date_newer_type);
  i("ExcludeDateOlderType", s.exclude_date_older_type);
  i("ExcludeDateNewerType", s.exclude_date_newer_type);
  b("PreserveGroupOrder", s.preserve_group_order);
  SaveFolders(d, kQuickCheckFolders, s.quick_check_folders);
}

void LoadSettings(Settings& settings, const SettingsStore& store, Env& env) {
  LoadSettings(settings, store.Read(), env);
}

int SaveSettings(const Settings& settings, SettingsStore& store) {
  return store.Update([&](StoreData& d) { SaveSettings(settings, d); });
}

std::optional<std::string> CheckAfterScanAction(const Settings& settings) {
  switch (settings.after_scan) {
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
