// MainWindow: the desktop program's main window. It holds the settings, the folder list and the
// scan session for the whole run, drives every scan through the session, shows its progress on a
// 250 ms timer (the worker never touches a widget) and shows the result in the results grid.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>

#include "gui/GuiArgs.h"
#include "persistence/Project.h"
#include "gui/settings/Preferences.h"
#include "persistence/SettingsStore.h"
#include "session/ScanSession.h"
#include "session/Settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class QSystemTrayIcon;
class QMenu;

namespace quillane {

class PanelSplitter;

class DesktopServices;
class FolderListModel;
class Prompter;
class ResultsModel;

// The title: product name, version and, in a 64-bit build, " (64-bit)".
QString ProgramTitle();
// The version's four numbers.
QString VersionText();

// What the window needs from outside: the system, the user's settings store, the desktop, the
// message boxes and the command line. All must outlive the window.
struct MainWindowServices {
  Env& env;
  SettingsStore& store;
  DesktopServices& desktop;
  Prompter& prompter;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(MainWindowServices services, GuiArgs args, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Starts, stops (after asking), pauses or resumes a scan as the buttons do.
  void StartScan();
  void StopScan();
  void TogglePause();
  bool Scanning() const { return scanning_; }
  // Adds folders as a drop does: existing folders only, a listed one is selected instead.
  void AddFolders(const std::vector<std::string>& paths);
  // "Add Folder": the folder picker, opened at the folder used last, and the folders it returns.
  void AddFolderFromPicker();
  // Replaces the compare method of the scans to come (tests use a method that runs until
  // stopped); nullptr restores the chosen one.
  void SetMethodOverride(const MethodSteps* steps) { method_override_ = steps; }
  // The command line's start: folders added, a scan started when asked.
  void RunCommandLine();

  ResultsModel& Results() const { return *results_model_; }
  FolderListModel& Folders() const { return *folder_model_; }
  ScanSession& Session() { return session_; }
  QTableView* Grid() const { return grid_; }
  QTableView* FolderGrid() const { return folder_grid_; }
  PanelSplitter& MainSplitter() const { return *main_splitter_; }
  QString StatusText() const;
  QString TitlePanelText() const;
  const Settings& CurrentSettings() const { return settings_; }
  const Preferences& CurrentPreferences() const { return preferences_; }

 signals:
  // The window is idle again after a scan (for tests and unattended runs).
  void ScanFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  QWidget* BuildLeftArea();
  QWidget* BuildRightPanel();
  void BuildStatusBar();
  void LoadSettingsIntoControls();
  void RestoreWindowPlacement();
  void SaveWindowState();
  void SaveSettingsNow();

  void NewProject();
  void RemoveSelectedFolders();
  void MethodChanged(int index);
  void ShowAbout();
  void ShowManual();
  void OpenAddress(const char* address);

  void ProgressTick();
  void OnScanEnded();
  void ReturnToIdle();
  void SetScanControlsEnabled(bool enabled);
  void SetCaption(bool modified);
  void UpdateStatusLine();
  void ShowSummary();
  void SetBarBusy(bool busy);
  void RefreshTaskbar();
  void MoveToGroup(bool forward);
  void HideToTray();
  void RestoreFromTray();
  void AnimateTray(bool on);
  void ToggleSelectedMark();

  Env& env_;
  SettingsStore& store_;
  DesktopServices& desktop_;
  Prompter& prompter_;
  QSystemTrayIcon* tray_ = nullptr;  // made when the desktop has a tray
  QTimer tray_timer_;
  int tray_frame_ = 0;
  GuiArgs args_;
  Settings settings_;
  Preferences preferences_;
  Project project_;
  ScanSession session_;
  QString title_;

  ResultsModel* results_model_ = nullptr;
  FolderListModel* folder_model_ = nullptr;
  QTimer timer_;
  bool scanning_ = false;
  bool stopping_ = false;
  bool paused_ = false;
  // Set when the window closes during a scan: the scan's end then runs nothing of the window.
  std::shared_ptr<std::atomic<bool>> end_detached_ = std::make_shared<std::atomic<bool>>(false);
  bool quit_requested_ = false;
  bool loading_controls_ = false;  // controls set from the settings store nothing back
  const MethodSteps* method_override_ = nullptr;

  QAction* new_action_ = nullptr;
  QAction* open_action_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* save_as_action_ = nullptr;
  QAction* start_action_ = nullptr;
  QAction* stop_action_ = nullptr;
  QAction* options_action_ = nullptr;
  QAction* add_folder_action_ = nullptr;
  QAction* filter_action_ = nullptr;
  QAction* pause_action_ = nullptr;
  QAction* auto_check_action_ = nullptr;
  QAction* quick_check_action_ = nullptr;
  QAction* export_action_ = nullptr;
  QMenu* file_menu_ = nullptr;
  QMenu* help_menu_ = nullptr;

  QLabel* title_panel_ = nullptr;
  QTableView* grid_ = nullptr;
  QWidget* left_area_ = nullptr;
  PanelSplitter* main_splitter_ = nullptr;
  QWidget* folders_panel_ = nullptr;
  QTableView* folder_grid_ = nullptr;
  QPushButton* add_folder_button_ = nullptr;
  QPushButton* remove_folder_button_ = nullptr;
  QCheckBox* recurse_box_ = nullptr;
  QComboBox* method_box_ = nullptr;
  QDoubleSpinBox* similarity_box_ = nullptr;
  QComboBox* after_scan_box_ = nullptr;
  QCheckBox* same_ext_box_ = nullptr;
  QCheckBox* ignore_ext_box_ = nullptr;
  QList<QWidget*> scan_panel_controls_;
  QToolButton* scan_button_ = nullptr;
  QLabel* status_label_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
};

}  // namespace quillane
