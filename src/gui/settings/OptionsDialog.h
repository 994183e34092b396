// OptionsDialog: "Options" — the general program options on "General" and the visible result
// columns on "Columns". It edits a copy of the settings; OK hands the copy back to be committed,
// Cancel and Esc drop it.
#pragma once

#include <QDialog>
#include <vector>

#include "gui/settings/AppSettings.h"

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace quillane {

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  OptionsDialog(const AppSettings::Values& values, QWidget* parent = nullptr);

  // The values as the controls leave them.
  AppSettings::Values Edited() const;
  QTabWidget& Pages() { return *pages_; }

 private:
  QCheckBox* Box(const char* name, const char* caption, bool checked, QWidget* parent);

  AppSettings::Values values_;
  QTabWidget* pages_;
  QCheckBox* minimize_to_tray_;
  QCheckBox* load_last_project_;
  QCheckBox* protect_system_;
  QCheckBox* user_checked_color_;
  QCheckBox* user_checked_bold_;
  QCheckBox* remove_single_file_groups_;
  QCheckBox* whole_group_warning_;
  QCheckBox* preview_office_files_;
  QCheckBox* enable_log_;
  QCheckBox* skip_zero_files_;
  QComboBox* priority_;
  std::vector<QCheckBox*> columns_;  // bit 1 ... bit 8
  QCheckBox* preserve_group_order_;
};

}  // namespace quillane
