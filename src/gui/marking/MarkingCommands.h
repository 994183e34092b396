// MarkingCommands: the window's marking commands — auto-check, the commands on the selected
// rows (the grid's menu and its keys), "Uncheck All", the quick check and the exclusions — each
// the core's command with the question it asks first. The grid shows the new marks at once;
// MarksChanged tells the window its project changed.
#pragma once

#include <QObject>

#include "engine/FileCriteria.h"

class QAction;
class QWidget;

namespace quillane {

class AppSettings;
class MarkingPanel;
class Prompter;
class ResultsView;

class MarkingCommands : public QObject {
  Q_OBJECT

 public:
  // The folder picker of the quick check's folder list, given the selected folder.
  using FolderPicking = std::function<QStringList(const QString& selected)>;
  MarkingCommands(ResultsView& grid, AppSettings& settings, Prompter& prompter,
                  FolderPicking pick_folders, QObject* parent = nullptr);

  // "Autocheck" and "Auto Check": asks first when the user marked files, refuses when every
  // folder is excluded from auto-check.
  void AutoCheck();
  // "Uncheck All" (asks first when the user marked files); owner: the window the question
  // belongs to.
  void UncheckAll(QWidget* owner);
  void CheckSelected();
  void UncheckSelected();
  void InvertSelected();
  void CheckAllExceptExcluded();
  // The quick check's commands.
  void CheckAll();
  void CheckAllExceptFirst();
  void ByCriteria(const FileCriteria& criteria, bool check);

  // Runs the commands the panel's buttons and the tool bar's "Auto Check" and "Quick Check" ask
  // for; owner: the window their dialogs and questions belong to.
  void Attach(MarkingPanel& panel, QAction& auto_check, QAction& quick_check, QWidget* owner);

  // The dialogs: the exclusions (kept on OK) and the quick check (its criteria kept on close).
  void EditExclusions(QWidget* owner);
  void ShowQuickCheck(QWidget* owner);

  // The grid's menu items, with their keys: "Check All Except Excluded" (Ctrl+E), "Check
  // Selected" (Ctrl+K), "Invert Selected" (Ctrl+I), "Uncheck Selected" (Ctrl+U).
  QAction* check_all_except_excluded;
  QAction* check_selected;
  QAction* invert_selected;
  QAction* uncheck_selected;

 signals:
  void MarksChanged();

 private:
  // After a command: the rows show their marks; changed tells whether any changed.
  void Changed(bool changed);
  // After a command that may leave groups of one file: they go when the settings say so, and
  // the rows are rebuilt.
  void Rebuilt();
  bool Ask(const std::optional<std::string>& question, QWidget* owner);
  QWidget* Owner() const;

  ResultsView& grid_;
  AppSettings& settings_;
  Prompter& prompter_;
  FolderPicking pick_folders_;
};

}  // namespace quillane
