// FileCommands: the grid's commands on single files that leave the marks alone — "View", "Open
// with Associated Program", "Rename..." (F2), "Remove from List..." (Del), "Remove Group from
// List..." , "Delete from Disk..." (Shift+Del), "Show in Folder" and "Properties" — each the
// core's operation behind the core's question. Paths reach the desktop as the file system holds
// them, never through a command line.
#pragma once

#include <QObject>
#include <string>

class QAction;
class QWidget;

namespace quillane {

class AppSettings;
class DesktopServices;
class Env;
class FileRecord;
class Prompter;
class ResultsView;

class FileCommands : public QObject {
  Q_OBJECT

 public:
  struct Services {
    Env& env;
    AppSettings& settings;
    Prompter& prompter;
    DesktopServices& desktop;
  };
  // The items go at the top of the grid's menu ("Properties" at its end).
  FileCommands(ResultsView& grid, Services services, QObject* parent = nullptr);

  void View();
  void OpenWithProgram();
  void Rename();
  void RemoveFromList();
  void RemoveGroups();
  void DeleteFromDisk();
  void ShowInFolder();
  void Properties();

  QAction* view;
  QAction* open_with_program;
  QAction* rename;
  QAction* remove_from_list;
  QAction* remove_groups;
  QAction* delete_from_disk;
  QAction* show_in_folder;
  QAction* properties;

 signals:
  // "View", Enter or a double click: the file is to be shown.
  void ViewRequested(const std::string& path);
  // Before files or rows go: whoever holds a file open lets go of it.
  void ReleaseRequested();
  // Rows left the results or a file was renamed: the project changed.
  void ResultsChanged();

 private:
  FileRecord* Current() const;
  // After records left: the rows are built again and the current row stays where it was.
  void RowsRemoved(int current_row);

  ResultsView& grid_;
  Env& env_;
  AppSettings& settings_;
  Prompter& prompter_;
  DesktopServices& desktop_;
};

}  // namespace quillane
