// Settings: every user option, held in memory. The engine, the marking rules, the actions and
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
int32_t TodayPacked(Env& env);

class Settings {
 public:
  explicit Settings(Env& env = Env::Default());
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Store a list text and rebuild its list from it.
  void SetExcludeExt(const std::string& text);
  void SetExcludeFileNameWords(const std::string& text);
  void SetQuickCheckExt(const std::string& text);
  void SetQuickCheckFileNameWords(const std::string& text);

  uint8_t auto_check_type = 3;
  std::string exclude_ext;
  std::string exclude_file_name_words;
  std::vector<std::string> exclude_ext_list;
  std::vector<std::string> exclude_file_name_words_list;
  std::string quick_check_ext;
  std::string quick_check_file_name_words;
  std::vector<std::string> quick_check_ext_list;
  std::vector<std::string> quick_check_file_name_words_list;
  uint8_t perform_action = 0;
  uint32_t columns = 0x7FFFFFFF;
  float similarity = 95.0f;
  uint8_t find_mode = 0;
  bool scan_equal_ext_only = false;
  bool minimize_to_tray = false;
  bool load_last_project = true;
  bool show_user_checked_color = true;
  bool show_user_checked_bold = false;
  bool enable_log = false;
  bool remove_single_file_groups = false;
  bool skip_zero_files = true;
  uint8_t priority = 2;
  bool recurse = true;
  std::string move_to_folder;
  std::string last_folder;
  bool do_not_mark_smaller_file_size = false;
  int64_t smaller_file_size = 0;
  uint8_t smaller_file_size_type = 0;
  bool do_not_mark_bigger_file_size = false;
  int64_t bigger_file_size = 0;
  uint8_t bigger_file_size_type = 0;
  bool do_not_mark_older_files = false;
  int32_t older_files_date = 0;
  bool do_not_mark_newer_files = false;
  int32_t newer_files_date = 0;
  bool do_not_mark_file_names = false;
  bool do_not_mark_folders = false;
  bool protect_sys_files = true;
  bool delete_empty_folders = false;
  uint8_t after_scan = 0;
  std::vector<std::string> quick_check_folders;
  bool quick_check_smaller_files = false;
  int32_t quick_check_smaller_file_size = 0;
  uint8_t quick_check_smaller_file_size_type = 0;
  bool quick_check_bigger_files = false;
  int32_t quick_check_bigger_file_size = 0;
  uint8_t quick_check_bigger_file_size_type = 0;
  bool quick_check_older_files = false;
  int32_t quick_check_older_files_date = 0;
  bool quick_check_newer_files = false;
  int32_t quick_check_newer_files_date = 0;
  bool quick_check_file_names_bool = false;
  bool quick_match_full_path = false;
  bool show_move_warning = true;             // stored as "HideMoveWarningMsg"
  bool show_protect_sys_files_msg = true;    // stored as "ProtectSysFilesMsg"
  bool show_del_whole_group_warning = true;  // stored as "HideDelWholeGroupWarningMsg"
  bool do_not_compare_ext = false;
  bool preview_office_files = true;
  bool keep_folder_structure = true;
  uint8_t compare_date_type = 0;
  uint8_t quick_date_older_type = 0;
  uint8_t quick_date_newer_type = 0;
  uint8_t exclude_date_older_type = 0;
  uint8_t exclude_date_newer_type = 0;
  bool preserve_group_order = true;
  // The scan filter, created with the record.
  std::unique_ptr<FilterSettings> filter;
};

}  // namespace quillane
