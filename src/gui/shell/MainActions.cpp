/*
 * Creates the commands of a main window once and places them in two menus and a tool bar, so
 * switching a command off works wherever it is shown. Where two places need different captions or
 * shortcuts, a linked second action stands in and passes its clicks on to the first. Two stored
 * flags, for a running scan and for results at hand, decide which commands are open, and a change
 * of either goes through SetScanning. The constructor ends with that call, which needs all actions
 * and menus to exist.
 */
#include "gui/shell/MainActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "gui/common/Icons.h"

namespace quillane {

// The window, not this object, is the parent, so window_ must be set before the first call; the
// constructor's initializer list does that. The hint also serves as status tip, which a
// QMainWindow shows in its status bar while the pointer is on the item.
QAction* MainActions::Make(const QString& caption, const QIcon& icon, const QString& hint) {
  auto* action = new QAction(icon, caption, &window_);
  action->setToolTip(hint);
  action->setStatusTip(hint);
  return action;
}

// The present state is copied first because the signals report only later changes. After that the
// link runs one way each: enabling, visibility and icon go from action to alias, a click goes from
// alias to action. Caption, hint and shortcut are not followed, so renaming the action later
// leaves the alias as it was.
QAction* MainActions::Alias(QAction* action, const QString& caption, QObject* owner) {
  auto* alias = new QAction(action->icon(), caption, owner);
  alias->setToolTip(action->toolTip());
  alias->setEnabled(action->isEnabled());
  alias->setVisible(action->isVisible());
  connect(alias, &QAction::triggered, action, &QAction::trigger);
  connect(action, &QAction::enabledChanged, alias, &QAction::setEnabled);
  // visibleChanged carries no value, unlike enabledChanged, so the slot asks the action. Passing
  // alias as context ends the connection when the alias is deleted.
  connect(action, &QAction::visibleChanged, alias, [alias, action] { alias->setVisible(action->isVisible()); });
  connect(action, &QAction::changed, alias, [alias, action] { alias->setIcon(action->icon()); });
  return alias;
}

MainActions::MainActions(QMainWindow& window) : QObject(&window), window_(window) {
  new_project = Make(QStringLiteral("New Project"), ThemeIcon("document-new", "new"),
                     QStringLiteral("New Project"));
  new_project->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
  open_project = Make(QStringLiteral("Open Project"), ThemeIcon("document-open", "open"),
                      QStringLiteral("Open Project"));
  save_project = Make(QStringLiteral("Save Project"), ThemeIcon("document-save", "save"),
                      QStringLiteral("Save Project"));
  save_project->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  save_project_as = Make(QStringLiteral("Save As"), ThemeIcon("document-save-as", "save"),
                         QStringLiteral("Save Project As"));
  start_scan = Make(QStringLiteral("Start Scan"), ThemeIcon("media-playback-start", "play"),
                    QStringLiteral("Start Scan"));
  stop_scan = Make(QStringLiteral("Stop Scan"), ThemeIcon("process-stop", "stop"),
                   QStringLiteral("Stop Scan"));
  options = Make(QStringLiteral("Options..."), ThemeIcon("preferences-system", "settings"),
                 QStringLiteral("Options"));
  add_folder = Make(QStringLiteral("Add Folder"), ThemeIcon("folder-new", "add-folder"),
                    QStringLiteral("Add Folder"));
  filter = Make(QStringLiteral("Filter"), ThemeIcon("view-filter", "filter"),
                QStringLiteral("Filter"));
  filter->setCheckable(true);
  pause = Make(QStringLiteral("Pause"), ThemeIcon("media-playback-pause", "pause"),
               QStringLiteral("Pause"));
  auto_check = Make(QStringLiteral("Auto Check"), ThemeIcon("checkbox", "auto-check"),
                    QStringLiteral("Auto Check Duplicates"));
  quick_check = Make(QStringLiteral("Quick Check"), ThemeIcon("edit-select-all", "quick-check"),
                     QStringLiteral("Quick Check"));
  export_results = Make(QStringLiteral("Export..."), QIcon(), QStringLiteral("Export"));
  exit = Make(QStringLiteral("Exit"), QIcon(), QStringLiteral("Exit"));
  exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
  help = Make(QStringLiteral("Help"), ThemeIcon("help-contents", "help"), QStringLiteral("Help"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  home_page = Make(QStringLiteral("Go To Homepage"), ThemeIcon("go-home", "home"),
                   QStringLiteral("Go To Homepage"));
  tell_a_friend = Make(QStringLiteral("Tell A Friend"), ThemeIcon("mail-message-new", "mail"),
                       QStringLiteral("Tell A Friend"));
  support = Make(QStringLiteral("Support"), ThemeIcon("help-browser", "support"),
                 QStringLiteral("Support"));
  faq = Make(QStringLiteral("FAQ (Frequently Asked Questions)"), QIcon(),
             QStringLiteral("FAQ (Frequently Asked Questions)"));
  about = Make(QStringLiteral("About"), ThemeIcon("help-about", "info"), QStringLiteral("About"));

  file_menu = window.menuBar()->addMenu(QStringLiteral("&File"));
  file_menu->addAction(new_project);
  // The menu's item holds the shortcut; the tool bar's button has none of its own.
  QAction* open_item = Alias(open_project, QStringLiteral("Open Project..."), file_menu);
  open_item->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  file_menu->addAction(open_item);
  reopen_menu = file_menu->addMenu(QStringLiteral("&Reopen"));
  // Starts empty and disabled; nothing in this class fills or enables it.
  reopen_menu->setEnabled(false);
  file_menu->addAction(save_project);
  file_menu->addAction(Alias(save_project_as, QStringLiteral("Save Project As..."), file_menu));
  file_menu->addSeparator();
  file_menu->addAction(export_results);
  file_menu->addSeparator();
  file_menu->addAction(options);
  file_menu->addSeparator();
  file_menu->addAction(exit);

  help_menu = window.menuBar()->addMenu(QStringLiteral("&Help"));
  help_menu->addAction(help);
  help_menu->addAction(home_page);
  help_menu->addSeparator();
  help_menu->addAction(tell_a_friend);
  help_menu->addAction(support);
  help_menu->addAction(faq);
  help_menu->addSeparator();
  help_menu->addAction(about);

  tool_bar = window.addToolBar(QStringLiteral("Tool bar"));
  tool_bar->setObjectName(QStringLiteral("ToolBar"));
  tool_bar->setMovable(false);
  tool_bar->setIconSize(QSize(32, 32));
  tool_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tool_bar->addAction(new_project);
  tool_bar->addAction(open_project);
  tool_bar->addAction(save_project);
  tool_bar->addSeparator();
  tool_bar->addAction(add_folder);
  tool_bar->addAction(filter);
  tool_bar->addSeparator();
  // The start button turns into the stop button during a scan.
  tool_bar->addAction(start_scan);
  tool_bar->addAction(stop_scan);
  tool_bar->addAction(pause);
  tool_bar->addSeparator();
  tool_bar->addAction(auto_check);
  tool_bar->addAction(quick_check);
  tool_bar->addSeparator();
  tool_bar->addAction(Alias(options, QStringLiteral("Options"), tool_bar));
  // Sets the first state: start shown, stop hidden, pause off, and both marking commands off
  // because has_results_ is still false.
  SetScanning(false);
}

void MainActions::SetScanning(bool scanning) {
  const bool e = !scanning;
  scanning_ = scanning;
  // These are switched one by one since several also sit on the tool bar, which itself stays
  // enabled. Their aliases follow through signals and need no entry here.
  for (QAction* action : {new_project, open_project, save_project, save_project_as, options,
                          add_folder, filter, export_results})
    action->setEnabled(e);
  // With results at hand during a scan this is false && true, so marking is closed; after the scan
  // it is true && true.
  auto_check->setEnabled(e && has_results_);
  quick_check->setEnabled(e && has_results_);
  start_scan->setEnabled(e);
  stop_scan->setEnabled(scanning);
  pause->setEnabled(scanning);
  start_scan->setVisible(e);
  stop_scan->setVisible(scanning);
  // Disabling the whole menus also closes Exit and the help commands, which are not switched
  // above.
  file_menu->setEnabled(e);
  help_menu->setEnabled(e);
  // Only the idle state resets the caption. SetHasResults can come through here in mid-scan, and a
  // held scan must then keep its "Resume".
  if (!scanning) SetPaused(false);
}

void MainActions::SetHasResults(bool has_results) {
  has_results_ = has_results;
  // Repeats the last scan state so that the enabling rule stays in one place.
  SetScanning(scanning_);
}

void MainActions::SetPaused(bool paused) {
  pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  pause->setIcon(paused ? ThemeIcon("media-playback-start", "play")
                        : ThemeIcon("media-playback-pause", "pause"));
}

}  // namespace quillane
