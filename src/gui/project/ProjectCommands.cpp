/*
 * Lets the user open, save and export the scan controller's project, and keeps the list of recent
 * projects the same in memory, in the menu and in the settings store. A project that was opened,
 * or saved under a chosen name, passes through Remember(), which updates all three; saving again
 * under the present name leaves the list alone. Saving and exporting do nothing while a scan runs.
 */
#include "gui/project/ProjectCommands.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <cstdio>

#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "persistence/Export.h"
#include "persistence/Project.h"

namespace quillane {
namespace {

const QString kProjectFilter = QStringLiteral("QWPJ Files (*.qwpj);;All Files (*)");

}  // namespace

ProjectCommands::ProjectCommands(Services services, QMenu& reopen, QWidget* owner, QObject* parent)
    : QObject(parent),
      env_(services.env),
      settings_(services.settings),
      prompter_(services.prompter),
      scans_(services.scans),
      menu_(reopen),
      owner_(owner) {
  recent_.Read(settings_.Stored());
  FillMenu();
  connect(&scans_, &ScanController::SavedByItself, this, &ProjectCommands::Remember);
}

void ProjectCommands::FillMenu() {
  // The item that asked for this may still be running its signal: items go once it is over.
  for (QAction* item : menu_.actions()) {
    // The loop runs over a copy of the menu's action list, so taking items out does not disturb
    // it.
    menu_.removeAction(item);
    item->deleteLater();
  }
  int position = 0;
  for (const std::string& path : recent_.file_list) {
    const QString shown = PathText(path);
    // The path is filled in last, so a "%1" inside a file name is not taken for a place to fill.
    QString caption = QStringLiteral("&%1  %2").arg(++position).arg(shown);
    QAction* item = menu_.addAction(caption);
    connect(item, &QAction::triggered, this, [this, shown] { Reopen(shown); });
  }
  menu_.setEnabled(!recent_.file_list.empty());
}

void ProjectCommands::Remember(const QString& path) {
  recent_.AddFile(PathBytes(path));
  FillMenu();
  // The menu is already up to date here, so a failed write goes to stderr only and the list still
  // serves this run.
  const Status written = settings_.Write([&](StoreData& data) { recent_.Write(data); });
  if (!written.Ok()) std::fprintf(stderr, "quillane: %s\n", written.Message().c_str());
}

void ProjectCommands::Open() {
  const std::string current = scans_.CurrentProject().file_name;
  const QString start =
      current == Project::kUntitled ? PathText(env_.DocumentsFolder()) : QFileInfo(PathText(current)).path();
  const QString path =
      prompter_.ChooseFileToOpen(QStringLiteral("Open Project"), kProjectFilter, start, owner_);
  if (!path.isEmpty()) OpenPath(path);
}

bool ProjectCommands::OpenPath(const QString& path) {
  if (!scans_.OpenProject(PathBytes(path))) return false;
  Remember(path);
  return true;
}

// The path is the function's own copy, independent of the menu item that FillMenu() replaces. Only
// a missing file leaves the list; one that is there but fails to open keeps its entry.
void ProjectCommands::Reopen(QString path) {
  if (!QFileInfo::exists(path)) {
    prompter_.Error(QStringLiteral("File ") + path + QStringLiteral(" doesn't exist!"), owner_);
    const std::string gone = PathBytes(path);
    std::erase(recent_.file_list, gone);
    FillMenu();
    settings_.Write([&](StoreData& data) { recent_.Write(data); });
    return;
  }
  OpenPath(path);
}

bool ProjectCommands::SaveTo(const QString& path) {
  emit Busy(QStringLiteral("Saving project... Please wait..."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Lets the status text be painted before the save blocks this thread. User input waits, so that
  // a click cannot start another command in between.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const Status saved = scans_.SaveProject(PathBytes(path));
  // The cursor and the status line are restored before the error box, which would otherwise open
  // under the wait cursor.
  QApplication::restoreOverrideCursor();
  emit Busy(QString());
  if (!saved.Ok()) {
    prompter_.Error(FromBytes(saved.Message()), owner_);
    return false;
  }
  return true;
}

bool ProjectCommands::Save() {
  if (scans_.Scanning()) return false;
  const std::string current = scans_.CurrentProject().file_name;
  if (current == Project::kUntitled) return SaveAs();
  return SaveTo(PathText(current));
}

bool ProjectCommands::SaveAs() {
  if (scans_.Scanning()) return false;
  const std::string current = scans_.CurrentProject().file_name;
  // Folder and name are joined without a separator, so the documents folder's path has to end with
  // one. Export() relies on the same.
  const QString preset = current == Project::kUntitled
                             ? PathText(env_.DocumentsFolder()) + PathText(current)
                             : PathText(current);
  const QString path = prompter_.ChooseFileToSave(QStringLiteral("Save Project As"), kProjectFilter,
                                                  QStringLiteral("qwpj"), preset, owner_);
  // A cancelled dialog or a failed save leaves the recent list untouched.
  if (path.isEmpty() || !SaveTo(path)) return false;
  Remember(path);
  return true;
}

void ProjectCommands::Export() {
  if (scans_.Scanning()) return;
  const QString path = prompter_.ChooseFileToSave(
      QStringLiteral("Export"),
      QStringLiteral("CSV Files (*.csv);;XML Files (*.xml);;QWPJ Files (*.qwpj)"),
      QStringLiteral("csv"), PathText(env_.DocumentsFolder()) + QStringLiteral("Duplicates_{DATE}.csv"),
      owner_);
  if (path.isEmpty()) return;
  const std::string target = ExpandDateTimeTags(env_, PathBytes(path));
  // Taken from the chosen name in lower case, so "List.CSV" is written as CSV too.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const DateKind dates = settings_.Options().marking.date_kind;
  Status written;
  if (suffix == QLatin1String("csv")) {
    written = ExportCsv(scans_.Result(), dates, env_, target);
  } else if (suffix == QLatin1String("xml")) {
    written = ExportXml(scans_.Result(), dates, env_, target);
  } else if (suffix == QLatin1String("qwpj")) {
    // The project takes that name, as when it is saved.
    if (SaveTo(PathText(target))) Remember(PathText(target));
    // SaveTo() has already reported a failure, and written was not set on this branch.
    return;
  } else {
    prompter_.Error(QStringLiteral("Choose a file name ending in .csv, .xml or .qwpj."), owner_);
    return;
  }
  if (!written.Ok()) prompter_.Error(FromBytes(written.Message()), owner_);
}

// A newest project whose file is gone is passed over without a message and stays on the list,
// unlike in Reopen().
void ProjectCommands::OpenLastWhenAsked() {
  if (!settings_.Prefs().load_last_project) return;
  const std::vector<std::string>& recent = recent_.file_list;
  if (!recent.empty() && QFileInfo::exists(PathText(recent.front())))
    OpenPath(PathText(recent.front()));
}

}  // namespace quillane
