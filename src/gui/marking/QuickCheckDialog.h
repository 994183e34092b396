// "Quick Check/Uncheck": marks or unmarks files in bulk, by criteria or all at once. The dialog
// stays open while its commands run; each asks the window through a signal. Whenever it closes
// (Close, Escape), Criteria() holds what it shows, to be kept for the next time.
#pragma once

#include <QDialog>

#include "engine/FileCriteria.h"

namespace quillane {

class CriteriaEditor;

class QuickCheckDialog : public QDialog {
  Q_OBJECT

 public:
  // pick_folders: the folder picker, given the selected folder.
  QuickCheckDialog(const FileCriteria& criteria, std::function<QStringList(const QString&)> pick_folders,
                   QWidget* parent = nullptr);

  FileCriteria Criteria() const;
  CriteriaEditor& Editor() { return *editor_; }

 signals:
  // "Check" (check true) or "Uncheck" with the criteria the dialog shows.
  void ByCriteria(const FileCriteria& criteria, bool check);
  void CheckAll();
  void CheckAllExceptFirst();
  void UncheckAll();

 private:
  FileCriteria initial_;
  CriteriaEditor* editor_;
};

}  // namespace quillane
