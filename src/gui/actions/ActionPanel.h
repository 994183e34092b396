// ActionPanel: the action controls of the " Autocheck && Delete / Move or Copy " box — the action,
// "Perform", the destination folder of a move or copy with its picker, "Keep folder structure"
// and "Delete empty folders". Each control changes its setting through AppSettings at once;
// "Perform" asks the window through a signal.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillane {

class AppSettings;
class Prompter;

class ActionPanel : public QWidget {
  Q_OBJECT

 public:
  // trash_name: what the desktop calls its trash ("Recycle Bin" in the action's caption).
  ActionPanel(AppSettings& settings, Prompter& prompter, const QString& trash_name,
              QWidget* parent = nullptr);

  QComboBox& ActionBox() { return *action_box_; }
  QLineEdit& TargetEdit() { return *target_edit_; }
  QPushButton& PerformButton() { return *perform_; }
  // The target folder's picker ("Select target folder"), starting at the folder typed when it
  // exists; a chosen folder goes into the box and the setting.
  void BrowseTarget();

 signals:
  void PerformRequested();

 private:
  void ShowSettings();
  void StoreTarget();

  AppSettings& settings_;
  Prompter& prompter_;
  QComboBox* action_box_;
  QLineEdit* target_edit_;
  QCheckBox* keep_structure_;
  QCheckBox* delete_empty_;
  QPushButton* perform_;
};

}  // namespace quillane
