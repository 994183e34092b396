/*
 * Runs the commands that set and clear marks in the scan result, and decides what follows each. A
 * command takes the result or the selection from the grid, puts a question to the user where one
 * is due, calls the marking function and ends in Changed, or in Rebuilt when groups may have to
 * go. Changed refreshes the marks and emits MarksChanged only if something differed, while Rebuilt
 * emits it every time. The two dialogs hand their criteria back here, and they are saved through
 * AppSettings.
 */
#include "gui/marking/MarkingCommands.h"

#include <QAction>
#include <QMenu>

#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/marking/ExclusionsDialog.h"
#include "gui/marking/MarkingPanel.h"
#include "gui/marking/QuickCheckDialog.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"
#include "marking/Marks.h"

namespace quillane {

MarkingCommands::MarkingCommands(ResultsView& grid, AppSettings& settings, Prompter& prompter,
                                 FolderPicking pick_folders, QObject* parent)
    : QObject(parent),
      grid_(grid),
      settings_(settings),
      prompter_(prompter),
      pick_folders_(std::move(pick_folders)) {
  auto make = [&](const char* caption, const QKeySequence& keys, void (MarkingCommands::*run)()) {
    auto* action = new QAction(QString::fromUtf8(caption), &grid_);
    action->setShortcut(keys);
    // The keys work while the grid has the focus; the menu shows them.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The grid must own the action in its list for the shortcut to work while it has the focus;
    // the row menu shares the same action.
    grid_.addAction(action);
    grid_.RowMenu().addAction(action);
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  // The order of these calls is the order of the items in the row menu.
  check_all_except_excluded = make("Check All Except Excluded", QKeySequence(Qt::CTRL | Qt::Key_E),
                                   &MarkingCommands::CheckAllExceptExcluded);
  check_selected =
      make("Check Selected", QKeySequence(Qt::CTRL | Qt::Key_K), &MarkingCommands::CheckSelected);
  invert_selected =
      make("Invert Selected", QKeySequence(Qt::CTRL | Qt::Key_I), &MarkingCommands::InvertSelected);
  uncheck_selected = make("Uncheck Selected", QKeySequence(Qt::CTRL | Qt::Key_U),
                          &MarkingCommands::UncheckSelected);
}

void MarkingCommands::Attach(MarkingPanel& panel, QAction& auto_check, QAction& quick_check,
                             QWidget* owner) {
  connect(&panel, &MarkingPanel::AutoCheckRequested, this, &MarkingCommands::AutoCheck);
  // The lambdas hold the plain owner pointer, so the owner must live as long as these connections
  // can fire.
  connect(&panel, &MarkingPanel::ExclusionsRequested, this, [this, owner] { EditExclusions(owner); });
  connect(&panel, &MarkingPanel::UncheckAllRequested, this, [this, owner] { UncheckAll(owner); });
  connect(&auto_check, &QAction::triggered, this, &MarkingCommands::AutoCheck);
  connect(&quick_check, &QAction::triggered, this, [this, owner] { ShowQuickCheck(owner); });
}

QWidget* MarkingCommands::Owner() const {
  return grid_.window();
}

bool MarkingCommands::Ask(const std::optional<std::string>& question, QWidget* owner) {
  // No question counts as a yes, so callers pass the optional straight on. A null owner falls back
  // to the grid's window.
  return !question || prompter_.Confirm(FromBytes(*question), owner != nullptr ? owner : Owner());
}

void MarkingCommands::Changed(bool changed) {
  grid_.Model().MarksChanged();
  if (changed) emit MarksChanged();
}

void MarkingCommands::Rebuilt() {
  // Used without a null test because the callers return early when there is no result; a new
  // caller has to do the same.
  ScanResult* results = grid_.Model().Result();
  // Groups are dropped before the rows are rebuilt, since rows built first would still stand for
  // groups that are gone.
  if (settings_.Options().marking.drop_single_file_groups) DropSingleFileGroups(*results);
  grid_.Model().Rebuild();
  emit MarksChanged();
}

void MarkingCommands::AutoCheck() {
  ScanResult* results = grid_.Model().Result();
  if (results == nullptr) return;
  // The precheck can end the command with an error or supply a question; after an error or a No,
  // the marks stay as they were.
  const AutoCheckPrecheck precheck = PrecheckAutoCheck(*results, true);
  if (!precheck.error.Ok()) {
    prompter_.Error(FromBytes(precheck.error.Message()), Owner());
    return;
  }
  if (!Ask(precheck.question, nullptr)) return;
  AutoCheckAll(*results, settings_.Options().marking);
  Rebuilt();
}

void MarkingCommands::UncheckAll(QWidget* owner) {
  ScanResult* results = grid_.Model().Result();
  if (results == nullptr || !Ask(UncheckAllQuestion(*results), owner)) return;
  // The qualifier selects the free function; the bare name would find this member instead.
  Changed(quillane::UncheckAll(*results));
}

void MarkingCommands::CheckSelected() {
  Changed(quillane::CheckSelected(grid_.SelectedRecords()));
}

void MarkingCommands::UncheckSelected() {
  // Read once, so that the question and the change concern the same records although a dialog may
  // run between them.
  const Selection selection = grid_.SelectedRecords();
  if (!Ask(UncheckSelectedQuestion(selection), nullptr)) return;
  Changed(quillane::UncheckSelected(selection));
}

void MarkingCommands::InvertSelected() {
  const Selection selection = grid_.SelectedRecords();
  if (!Ask(InvertSelectedQuestion(selection), nullptr)) return;
  Changed(quillane::InvertSelected(selection));
}

void MarkingCommands::CheckAllExceptExcluded() {
  ScanResult* results = grid_.Model().Result();
  if (results == nullptr) return;
  if (!Ask(CheckAllExceptExcludedQuestion(grid_.SelectedRecords()), nullptr)) return;
  Changed(quillane::CheckAllExceptExcluded(*results, settings_.Options().marking));
}

void MarkingCommands::CheckAll() {
  ScanResult* results = grid_.Model().Result();
  if (results == nullptr) return;
  // Treats the whole result as if it were selected, and so shares the function behind "Check
  // Selected".
  Changed(quillane::CheckSelected(AllRecords(*results)));
}

void MarkingCommands::CheckAllExceptFirst() {
  ScanResult* results = grid_.Model().Result();
  if (results == nullptr) return;
  quillane::CheckAllExceptFirst(*results);
  Rebuilt();
}

void MarkingCommands::ByCriteria(const FileCriteria& criteria, bool check) {
  ScanResult* results = grid_.Model().Result();
  if (results == nullptr) return;
  // A copy of the options: the criteria in the open dialog apply to this run without being saved.
  // ShowQuickCheck saves them once the dialog closes.
  MarkingOptions options = settings_.Options().marking;
  options.quick_check = criteria;
  Changed(QuickCheck(*results, options, check));
}

void MarkingCommands::EditExclusions(QWidget* owner) {
  ExclusionsDialog dialog(settings_.Options().marking.exclusions, owner);
  if (dialog.exec() != QDialog::Accepted) return;
  // The settings are read after the dialog closes, so changes made meanwhile survive and only the
  // exclusions are replaced.
  AppSettings::Values edited = settings_.Current();
  edited.options.marking.exclusions = dialog.Criteria();
  if (Status saved = settings_.Commit(edited); !saved.Ok())
    prompter_.Error(FromBytes(saved.Message()), owner);
}

void MarkingCommands::ShowQuickCheck(QWidget* owner) {
  QuickCheckDialog dialog(settings_.Options().marking.quick_check, pick_folders_, owner);
  // The dialog stays open while these commands run, so the user can give several in one visit.
  connect(&dialog, &QuickCheckDialog::ByCriteria, this, &MarkingCommands::ByCriteria);
  connect(&dialog, &QuickCheckDialog::CheckAll, this, &MarkingCommands::CheckAll);
  connect(&dialog, &QuickCheckDialog::CheckAllExceptFirst, this,
          &MarkingCommands::CheckAllExceptFirst);
  // The dialog is the owner here, so the question belongs to it and not to the window behind.
  connect(&dialog, &QuickCheckDialog::UncheckAll, this, [this, &dialog] { UncheckAll(&dialog); });
  dialog.exec();
  // Whichever way it closed, its criteria stay for the next time.
  AppSettings::Values edited = settings_.Current();
  edited.options.marking.quick_check = dialog.Criteria();
  if (Status saved = settings_.Commit(edited); !saved.Ok())
    prompter_.Error(FromBytes(saved.Message()), owner);
}

}  // namespace quillane
