/*
 * Shows the options as two pages of controls and gives them back as an edited copy of the values.
 * The constructor fills each control from the values it is given and keeps a copy of them; Edited
 * starts from that copy and lays the state of the controls over it. Nothing here changes the live
 * settings or writes the store: the caller reads Edited and commits it. A new option therefore
 * needs its control set in the constructor and read again in Edited.
 */
#include "gui/settings/OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace quillane {
namespace {

// The priority levels offered; a stored level above them shows as the highest.
constexpr int kPriorityItems = 6;

}  // namespace

// Makes a check box in its starting state; the parent owns it. The object name is a fixed handle
// that does not depend on the caption, so a caption can change without breaking a lookup by name.
QCheckBox* OptionsDialog::Box(const char* name, const char* caption, bool checked,
                              QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

// values_ keeps the starting values whole, including those that have no control here, so that
// Edited can pass them on unchanged.
OptionsDialog::OptionsDialog(const AppSettings::Values& values, QWidget* parent)
    : QDialog(parent), values_(values) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(QStringLiteral("Options"));
  // These references are for filling the controls only; p and o point into the caller's values,
  // not into values_.
  const Preferences& p = values.preferences;
  const Settings& o = values.options;

  pages_ = new QTabWidget(this);
  pages_->setAccessibleName(QStringLiteral("Options pages"));
  auto* general = new QWidget(pages_);
  auto* program = new QGroupBox(QStringLiteral(" Program "), general);
  program->setAccessibleName(QStringLiteral("Program"));
  minimize_to_tray_ = Box("MinimizeToTray", "Minimize to system tray", p.minimize_to_tray, program);
  load_last_project_ =
      Box("LoadLastProject", "Load last project on program startup", p.load_last_project, program);
  protect_system_ = Box("ProtectSysFiles", "Protect system files and folders (recommended)",
                        o.scan.protect_system, program);
  user_checked_color_ = Box("ShowUserCheckedColor", "Show user checked files in different color",
                            p.show_user_checked_color, program);
  user_checked_bold_ = Box("ShowUserCheckedBold", "Show user checked files in bold font",
                           p.show_user_checked_bold, program);
  remove_single_file_groups_ =
      Box("RemoveSingleFileGroups",
          "Remove from list groups containing single file after delete/move",
          o.marking.drop_single_file_groups, program);
  whole_group_warning_ = Box("DelWholeGroupWarning",
                             "Show warning if all files in a group are marked for deleting",
                             o.actions.show_whole_group_warning, program);
  preview_office_files_ =
      Box("PreviewOfficeFiles", "Enable preview of Microsoft Office files (up to Office 2007)",
          p.preview_office_files, program);
  enable_log_ = Box("EnableLog", "Enable logging", o.scan.write_log, program);
  skip_zero_files_ = Box("SkipZeroFiles", "Skip zero bytes files", o.scan.skip_empty_files, program);
  priority_ = new QComboBox(program);
  priority_->setObjectName(QStringLiteral("PriorityComboBox"));
  // The position in this list is the stored level, from 0 for Idle to 5 for Highest. Items may not
  // be reordered, and kPriorityItems must match their number.
  priority_->addItems({QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"),
                       QStringLiteral("Normal"), QStringLiteral("Higher"), QStringLiteral("Highest")});
  // A stored level of 9 shows as index 5, "Highest". Edited compares with the same clamped index,
  // so an untouched 9 stays 9, while choosing "Normal" stores 3.
  priority_->setCurrentIndex(std::clamp(o.scan.priority, 0, kPriorityItems - 1));
  priority_->setAccessibleName(QStringLiteral("Process priority"));
  auto* priority_label = new QLabel(QStringLiteral("&Process priority: "), program);
  // The buddy makes the label's "&P" shortcut move the focus to the combo box.
  priority_label->setBuddy(priority_);
  auto* program_column = new QVBoxLayout(program);
  // This list sets the order of the boxes from top to bottom. A box created above but left out
  // here would have no place in the layout.
  for (QCheckBox* box : {minimize_to_tray_, load_last_project_, protect_system_, user_checked_color_,
                         user_checked_bold_, remove_single_file_groups_, whole_group_warning_,
                         preview_office_files_, enable_log_, skip_zero_files_})
    program_column->addWidget(box);
  auto* priority_row = new QHBoxLayout;
  priority_row->addWidget(priority_label);
  priority_row->addWidget(priority_);
  priority_row->addStretch(1);
  program_column->addLayout(priority_row);
  auto* general_column = new QVBoxLayout(general);
  general_column->addWidget(program);
  general_column->addStretch(1);
  pages_->addTab(general, QStringLiteral("&General"));

  auto* columns_page = new QWidget(pages_);
  auto* visible = new QGroupBox(QStringLiteral(" Visible Columns "), columns_page);
  visible->setAccessibleName(QStringLiteral("Visible Columns"));
  auto* visible_column = new QVBoxLayout(visible);
  // The row's position decides its bit: row k stands for bit k + 1 of Preferences::columns, so
  // "File Size" at k = 2 is bit 3, mask 8. Moving or inserting a row would change the meaning of
  // stored values.
  const char* const kColumns[][2] = {
      {"ColFileName", "File Name"},
      {"ColFolder", "Folder"},
      {"ColFileSize", "File Size"},
      {"ColCrDateTime", "File Created Date/Time"},
      {"ColModDateTime", "File Modified Date/Time"},
      {"ColAccDateTime", "File Accessed Date/Time"},
      {"ColSimilarity", "Similarity"},
      {"ColGroup", "Group"},
  };
  for (size_t k = 0; k < std::size(kColumns); ++k) {
    // With columns at 10 (binary 1010), bits 1 and 3 are set: "File Name" and "File Size" start
    // checked, "Folder" does not.
    QCheckBox* box = Box(kColumns[k][0], kColumns[k][1], (p.columns >> (k + 1)) & 1u, visible);
    // Kept in table order, because Edited works out the bit from the index in this list alone.
    columns_.push_back(box);
    visible_column->addWidget(box);
  }
  preserve_group_order_ = Box("PreserveGroupOrder", "Preserve group integrity on sort",
                              p.preserve_group_order, columns_page);
  auto* columns_column = new QVBoxLayout(columns_page);
  columns_column->addWidget(visible);
  columns_column->addWidget(preserve_group_order_);
  columns_column->addStretch(1);
  pages_->addTab(columns_page, QStringLiteral("&Columns"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK and Cancel only close the dialog with their result; neither stores anything, so dropping
  // the dialog after Cancel loses just the edits.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  pages_->setCurrentIndex(0);
  // Holds the dialog at the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Reads the controls without changing them, so it can be called more than once and gives the state
// at that moment.
AppSettings::Values OptionsDialog::Edited() const {
  AppSettings::Values v = values_;
  Preferences& p = v.preferences;
  Settings& o = v.options;
  p.minimize_to_tray = minimize_to_tray_->isChecked();
  p.load_last_project = load_last_project_->isChecked();
  o.scan.protect_system = protect_system_->isChecked();
  p.show_user_checked_color = user_checked_color_->isChecked();
  p.show_user_checked_bold = user_checked_bold_->isChecked();
  o.marking.drop_single_file_groups = remove_single_file_groups_->isChecked();
  o.actions.show_whole_group_warning = whole_group_warning_->isChecked();
  p.preview_office_files = preview_office_files_->isChecked();
  o.scan.write_log = enable_log_->isChecked();
  o.scan.skip_empty_files = skip_zero_files_->isChecked();
  // A stored level beyond the list stays unless another was chosen.
  if (priority_->currentIndex() != std::clamp(values_.options.scan.priority, 0, kPriorityItems - 1))
    o.scan.priority = priority_->currentIndex();
  // The reverse of the constructor's table loop. Bit 0 and the bits above the last column have no
  // box and pass through as they were stored.
  for (size_t k = 0; k < columns_.size(); ++k) {
    const uint32_t bit = 1u << (k + 1);
    // Sets or clears just this one bit: with columns at 10 and "File Size" unchecked, 10 & ~8
    // leaves 2, so "File Name" stays visible.
    p.columns = columns_[k]->isChecked() ? p.columns | bit : p.columns & ~bit;
  }
  p.preserve_group_order = preserve_group_order_->isChecked();
  return v;
}

}  // namespace quillane
