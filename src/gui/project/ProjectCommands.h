// ProjectCommands: the "File" menu's project commands — "Open Project...", "Save Project",
// "Save Project As...", "Export..." — and the "Reopen" list of the projects saved or opened
// last. The project itself is the scan controller's; the list lives in the settings store
// ("MRU1" newest ... "MRU5") and is written whenever it changes.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "persistence/RecentProjects.h"

class QMenu;
class QWidget;

namespace quillane {

class AppSettings;
class Env;
class Prompter;
class ScanController;

class ProjectCommands : public QObject {
  Q_OBJECT

 public:
  struct Services {
    Env& env;
    AppSettings& settings;
    Prompter& prompter;
    ScanController& scans;
  };
  // reopen: the submenu the recent projects fill.
  ProjectCommands(Services services, QMenu& reopen, QWidget* owner, QObject* parent = nullptr);

  // "Open Project...": a project chosen in the file dialog.
  void Open();
  // Opens the project at path (a chosen one, a recent one, the command line's, a drop); on
  // success it goes on top of the recent list. False when it could not be read (the controller
  // said why and the window is as it was).
  bool OpenPath(const QString& path);
  // "Save Project": an untitled project is saved through "Save As"; true when saved.
  bool Save();
  // "Save Project As...": true when saved; the path goes on top of the recent list.
  bool SaveAs();
  // "Export...": the results as CSV, XML or a project, by the extension chosen; "{DATE}" and
  // "{TIME}" in the name become the date and time.
  void Export();
  // A recent entry: opened when its file is there, else said missing and taken off the list.
  void Reopen(QString path);
  // Puts path on top of the recent list and writes it.
  void Remember(const QString& path);
  const RecentProjects& Recent() const { return recent_; }
  // At the start, when "Load last project on program startup" is on: the newest recent
  // project, when it is still there.
  void OpenLastWhenAsked();

 signals:
  // Long work on the window's thread: text for the status line, "" when it is over.
  void Busy(const QString& text);

 private:
  bool SaveTo(const QString& path);
  void FillMenu();

  Env& env_;
  AppSettings& settings_;
  Prompter& prompter_;
  ScanController& scans_;
  QMenu& menu_;
  QWidget* owner_;
  RecentProjects recent_;
};

}  // namespace quillane
