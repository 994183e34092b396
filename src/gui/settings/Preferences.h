// The window's preferences: what the window shows and how, and what happens after a scan.
#pragma once

#include <cstdint>
#include <string>

namespace quillane {

// What happens when a scan ends ("AfterScan" stores 0-6).
enum class AfterScan : uint8_t {
  DisplayResults,    // "Display Results"
  SaveAndDisplay,    // "Save project and display results"
  SaveAndClose,      // "Save project and close application"
  SaveAndLogOff,     // "Save project and Logoff Computer"
  SaveAndStandBy,    // "Save project and Stand-by Computer"
  SaveAndHibernate,  // "Save project and Hibernate Computer"
  SaveAndShutDown,   // "Save project and Shutdown Computer"
};

// The window's own preferences, kept in the settings store beside the options of the core.
struct Preferences {
  uint32_t columns = 0x7FFFFFFF;  // the visible result columns, one bit each
  bool minimize_to_tray = false;
  bool load_last_project = true;
  bool show_user_checked_color = true;
  bool show_user_checked_bold = false;
  std::string last_folder;  // the folder the folder pickers last showed
  AfterScan after_scan = AfterScan::DisplayResults;
  bool show_protect_system_notice = true;  // the notice about protected folders at scan start
  bool preview_office_files = true;
  bool preserve_group_order = true;  // sorting keeps the files of a group together
};

template <typename Visitor>
void VisitSettings(Visitor& v, Preferences& o) {
  v.Bits("Columns", o.columns, 0x7FFFFFFF);
  v.Bool("MinimizeToTray", o.minimize_to_tray, false);
  v.Bool("LoadLastProject", o.load_last_project, true);
  v.Bool("ShowUserCheckedColor", o.show_user_checked_color, true);
  v.Bool("ShowUserCheckedBold", o.show_user_checked_bold, false);
  v.Text("LastFolder", o.last_folder);
  v.Enum("AfterScan", o.after_scan, AfterScan::DisplayResults, AfterScan::SaveAndShutDown);
  v.Shown("ProtectSysFilesMsg", o.show_protect_system_notice);
  v.Bool("PreviewOfficeFiles", o.preview_office_files, true);
  v.Bool("PreserveGroupOrder", o.preserve_group_order, true);
}

}  // namespace quillane
