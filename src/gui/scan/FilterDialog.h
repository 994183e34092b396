// "Filter Files And Folders": the scan filter's criteria and its mode. It edits a copy; after
// OK, Filter() holds what the user set (switched on). OK refuses, with an error box saying why,
// a filter that would leave out every file.
#pragma once

#include <QDialog>
#include <functional>

#include "engine/ScanOptions.h"

class QAction;
class QRadioButton;

namespace quillane {

class AppSettings;
class CriteriaEditor;
class Prompter;

class FilterDialog : public QDialog {
  Q_OBJECT

 public:
  FilterDialog(const ScanFilterOptions& filter, Prompter& prompter,
               std::function<QStringList(const QString&)> pick_folders,
               QWidget* parent = nullptr);

  ScanFilterOptions Filter() const;
  CriteriaEditor& Editor() { return *editor_; }
  QRadioButton& IncludeButton() { return *include_; }
  void accept() override;

 private:
  ScanFilterOptions initial_;
  Prompter& prompter_;
  CriteriaEditor* editor_;
  QRadioButton* exclude_;
  QRadioButton* include_;
};

// The tool bar's "Filter" button: down exactly while the filter is on. A click that switches the
// filter on opens the dialog, whose Cancel switches it off again; a click while it is on
// switches it off without a dialog.
void BindFilterButton(QAction& button, AppSettings& settings, Prompter& prompter,
                      std::function<QStringList(const QString&)> pick_folders, QWidget* parent);

}  // namespace quillane
