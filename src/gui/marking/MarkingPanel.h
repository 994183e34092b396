// MarkingPanel: the auto-check controls of the " Autocheck && Delete / Move or Copy " box — the
// rule, the date it compares, "Autocheck", "Advanced..." and "Uncheck All". The rule and the
// date are settings (changed through AppSettings at once); the buttons ask the window through
// signals.
#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

namespace quillane {

class AppSettings;
class Prompter;

class MarkingPanel : public QWidget {
  Q_OBJECT

 public:
  MarkingPanel(AppSettings& settings, Prompter& prompter, QWidget* parent = nullptr);

  QComboBox& RuleBox() { return *rule_box_; }
  QComboBox& DateBox() { return *date_box_; }
  QPushButton& AutoCheckButton() { return *auto_check_; }

 signals:
  void AutoCheckRequested();
  void ExclusionsRequested();
  void UncheckAllRequested();

 private:
  void ShowSettings();
  void ChooseRule(int index);

  AppSettings& settings_;
  Prompter& prompter_;
  QComboBox* rule_box_;
  QComboBox* date_box_;
  QPushButton* auto_check_;
};

}  // namespace quillane
