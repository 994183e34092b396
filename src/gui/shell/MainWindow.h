// MainWindow: the desktop program's main window. It lays out the panels — the results grid
// with its title and the bottom panel on the left, the "Folders" and "Scan" panels on the
// right — and wires them to the scan controller, the settings and the desktop. What each part
// does lives in that part: the commands in MainActions, the scan in ScanController, the grid's
// keys in ResultsView, the folder list in FoldersPanel.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "gui/folders/FoldersPanel.h"
#include "platform/Env.h"

class QLabel;

namespace quillane {

class ActionCommands;
class ActionPanel;
class AppSettings;
class DesktopServices;
class FileCommands;
class FolderListModel;
class MainActions;
class MarkingCommands;
class MarkingPanel;
class PanelSplitter;
class PreviewCommands;
class PreviewPanel;
class PreviewWindow;
class ProjectCommands;
class Prompter;
class ResultsModel;
class ResultsView;
class ScanController;
class ScanPanel;
class StatusArea;
class TitlePanel;
class TrayIcon;

// What the window needs from outside; all must outlive it.
struct MainWindowServices {
  Env& env;
  AppSettings& settings;
  DesktopServices& desktop;
  Prompter& prompter;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // "Start Scan": the folder list, in the grid's order.
  void StartScan();
  // Folders from a drop or the command line; returns those refused and why.
  std::vector<FoldersPanel::Refused> AddFolders(const std::vector<std::string>& paths);
  bool OpenProject(const std::string& path);
  // At the start, when "Load last project on program startup" is on: the newest recent project,
  // when it is still there.
  void OpenLastProject();
  // The status the program ends with (a scan the command line asked for may set it).
  int ExitCode() const { return exit_code_; }

  ScanController& Scans() { return *scans_; }
  MainActions& Actions() { return *actions_; }
  ResultsModel& Results() { return *results_model_; }
  ResultsView& Grid() { return *grid_; }
  FolderListModel& FolderModel() { return *folder_model_; }
  FoldersPanel& Folders() { return *folders_panel_; }
  ScanPanel& ScanSettings() { return *scan_panel_; }
  MarkingPanel& MarkingControls() { return *marking_panel_; }
  MarkingCommands& Marking() { return *marking_; }
  ActionPanel& ActionControls() { return *action_panel_; }
  ActionCommands& FileActions() { return *file_actions_; }
  ProjectCommands& Projects() { return *projects_; }
  FileCommands& Files() { return *files_; }
  PreviewPanel& PreviewControls() { return *preview_panel_; }
  PreviewWindow& PreviewForm();
  PanelSplitter& MainSplitter() { return *main_splitter_; }
  QString StatusText() const;
  QString TitlePanelText() const;

 signals:
  // The window is idle again after a scan.
  void ScanFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What a close keeps of the window: its grid's layout and its placement.
  void SaveWindowState();
  QWidget* BuildLeftArea();
  QWidget* BuildRightPanel();
  void WireActions();
  void WireScans();
  void WireMarking();
  void WireFileActions();
  void WirePreview();
  // The results changed under the grid (an action, a removal): its rows are built anew.
  void ResultsRebuilt();
  // A mark changed (and maybe groups went): the project is modified.
  void MarksChanged();
  void NewProject();
  // "Options...": the dialog's values, once confirmed, are stored and shown at once.
  void ShowOptions();
  void SetScanControlsEnabled(bool enabled);
  void SetCaption();
  void UpdateTitlePanel();
  void ShowResults();
  // The grid's colours and order from the preferences, and its similarity bound from the scan's.
  void ApplyGridPreferences();
  void FitMinimumSize();

  Env& env_;
  AppSettings& settings_;
  DesktopServices& desktop_;
  Prompter& prompter_;
  ScanController* scans_;
  MainActions* actions_;
  StatusArea* status_;
  TrayIcon* tray_ = nullptr;  // made when the desktop has a tray
  ResultsModel* results_model_;
  FolderListModel* folder_model_;
  TitlePanel* title_panel_ = nullptr;
  ResultsView* grid_ = nullptr;
  QWidget* left_area_ = nullptr;
  PanelSplitter* main_splitter_ = nullptr;
  FoldersPanel* folders_panel_ = nullptr;
  ScanPanel* scan_panel_ = nullptr;
  MarkingPanel* marking_panel_ = nullptr;
  MarkingCommands* marking_ = nullptr;
  ActionPanel* action_panel_ = nullptr;
  PreviewPanel* preview_panel_ = nullptr;
  PreviewCommands* previews_ = nullptr;
  ActionCommands* file_actions_ = nullptr;
  ProjectCommands* projects_ = nullptr;
  FileCommands* files_ = nullptr;
  int exit_code_ = 0;
};

}  // namespace quillane
