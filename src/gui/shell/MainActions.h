// MainActions: every command of the main window as an action — caption, hint, icon, shortcut —
// and the menus and the tool bar that show them. Each shortcut belongs to one action only.
// Whoever carries a command out connects to its action's triggered signal.
#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace quillane {

class MainActions : public QObject {
  Q_OBJECT

 public:
  // Builds the actions, the menu bar and the tool bar of window.
  explicit MainActions(QMainWindow& window);

  // The enabling rule: while a scan runs only stopping and pausing it are possible; the tool
  // bar's start button becomes the stop button. The marking commands wait for results.
  void SetScanning(bool scanning);
  // The marking commands need results to mark.
  void SetHasResults(bool has_results);
  // "Pause" reads "Resume" (with the start icon) while the scan is held.
  void SetPaused(bool paused);

  QAction* new_project;
  QAction* open_project;
  QAction* save_project;
  QAction* save_project_as;
  QAction* start_scan;
  QAction* stop_scan;
  QAction* options;
  QAction* add_folder;
  QAction* filter;
  QAction* pause;
  QAction* auto_check;
  QAction* quick_check;
  QAction* export_results;
  QAction* exit;
  QAction* help;
  QAction* home_page;
  QAction* tell_a_friend;
  QAction* support;
  QAction* faq;
  QAction* about;
  QMenu* file_menu;
  QMenu* reopen_menu;  // the recent projects, filled by whoever keeps them
  QMenu* help_menu;
  QToolBar* tool_bar;

 private:
  QAction* Make(const QString& caption, const QIcon& icon, const QString& hint);
  // A second item for an action shown with another caption (a menu's "Open Project..."): it
  // follows the action's state and triggers it.
  QAction* Alias(QAction* action, const QString& caption, QObject* owner);

  QMainWindow& window_;
  bool scanning_ = false;
  bool has_results_ = false;
};

}  // namespace quillane
