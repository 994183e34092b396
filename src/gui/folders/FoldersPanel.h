// The "Folders" panel: the folder list a scan covers, with each folder's two options, the
// buttons "Add Folder" and "Remove Folder", and "Scan subfolders".
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/Env.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace quillane {

class AppSettings;
class FolderListModel;
class Prompter;

class FoldersPanel : public QWidget {
  Q_OBJECT

 public:
  FoldersPanel(Env& env, FolderListModel& folders, AppSettings& settings, Prompter& prompter,
               QWidget* parent = nullptr);

  struct Refused {
    std::string path;
    std::string reason;
  };
  // Adds folders as a drop or the command line gives them: each must be an existing folder and
  // is kept as given; one listed already is selected instead. Returns those refused, and why.
  std::vector<Refused> AddFolders(const std::vector<std::string>& paths);
  // "Add Folder": the folder picker, opened at the folder used last, and the folders it returns.
  void AddFromPicker();
  // "Remove Folder" and the Delete key: the selected rows go.
  void RemoveSelected();

  QTableView& Grid() { return *grid_; }
  QPushButton& AddButton() { return *add_button_; }
  QPushButton& RemoveButton() { return *remove_button_; }
  QCheckBox& RecurseBox() { return *recurse_box_; }

 private:
  void SelectRow(int row);

  Env& env_;
  FolderListModel& folders_;
  AppSettings& settings_;
  Prompter& prompter_;
  QTableView* grid_;
  QPushButton* add_button_;
  QPushButton* remove_button_;
  QCheckBox* recurse_box_;
};

}  // namespace quillane
