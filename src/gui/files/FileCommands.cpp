/*
 * Adds the single-file commands to the result grid's row menu and carries them out. Commands on
 * one file use the grid's current row, while removing and deleting use all selected rows. Those
 * that change something share one order: ask the user, emit ReleaseRequested so that open files
 * are let go, call the core's operation, refresh the model, then emit ResultsChanged. The three
 * that take rows away end in RowsRemoved, which does the last two steps.
 */
#include "gui/files/FileCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "actions/SingleFile.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/files/FilePropertiesDialog.h"
#include "gui/files/RenameDialog.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"

namespace quillane {

FileCommands::FileCommands(ResultsView& grid, Services services, QObject* parent)
    : QObject(parent),
      grid_(grid),
      env_(services.env),
      settings_(services.settings),
      prompter_(services.prompter),
      desktop_(services.desktop) {
  // Makes one action, owned by the grid, that runs the given member. Commands without keys are
  // reachable through the menu only.
  auto make = [&](const char* caption, const QKeySequence& keys, void (FileCommands::*run)()) {
    auto* action = new QAction(QString::fromUtf8(caption), &grid_);
    if (!keys.isEmpty()) {
      action->setShortcut(keys);
      // The keys work only while the grid or a child of it has the focus, so Del pressed in a text
      // field elsewhere does not remove rows. For that the action must be added to the grid itself
      // as well as to the menu.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      grid_.addAction(action);
    }
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  view = make("View", {}, &FileCommands::View);
  open_with_program = make("Open with Associated Program", {}, &FileCommands::OpenWithProgram);
  rename = make("Rename...", QKeySequence(Qt::Key_F2), &FileCommands::Rename);
  remove_from_list = make("Remove from List...", QKeySequence(Qt::Key_Delete), &FileCommands::RemoveFromList);
  remove_groups = make("Remove Group from List...", {}, &FileCommands::RemoveGroups);
  delete_from_disk = make("Delete from Disk...", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                          &FileCommands::DeleteFromDisk);
  show_in_folder = make("Show in Folder", {}, &FileCommands::ShowInFolder);
  properties = make("Properties", {}, &FileCommands::Properties);

  QMenu& menu = grid_.RowMenu();
  // Null when the menu is still empty; the insert calls then append. As everything goes in before
  // this same item, the commands stand in the order written here.
  QAction* first = menu.actions().value(0);
  QFont bold = view->font();
  bold.setBold(true);
  view->setFont(bold);  // the item Enter and a double click run
  menu.insertActions(first, {view, open_with_program, rename});
  menu.insertSeparator(first);
  menu.insertActions(first, {remove_from_list, remove_groups, delete_from_disk});
  menu.insertSeparator(first);
  menu.insertAction(first, show_in_folder);
  // A closing separator is needed only when older items follow.
  if (first != nullptr) menu.insertSeparator(first);
  menu.addSeparator();
  menu.addAction(properties);
  connect(&grid_, &ResultsView::OpenRequested, this, &FileCommands::View);
}

FileRecord* FileCommands::Current() const {
  // Without a current row the index is invalid and its row is -1. Callers check the result for
  // null before using it.
  return grid_.Model().RecordAt(grid_.currentIndex().row());
}

void FileCommands::View() {
  if (const FileRecord* record = Current()) emit ViewRequested(record->FullPath());
}

void FileCommands::OpenWithProgram() {
  const FileRecord* record = Current();
  if (record == nullptr) return;
  // Failure is reported here, with the path turned into text for display only; the desktop gets
  // the path's own bytes.
  if (!desktop_.OpenFile(record->FullPath()))
    prompter_.Error(QStringLiteral("No program opened \"%1\".").arg(PathText(record->FullPath())),
                    grid_.window());
}

void FileCommands::Rename() {
  FileRecord* record = Current();
  // A new name fits one file only, so nothing happens when several rows are selected.
  if (record == nullptr || grid_.selectionModel()->selectedRows().size() > 1) return;
  RenameDialog dialog(
      std::string(record->Name()),
      [this, record](const std::string& name, const std::string& ext) {
        // Must come before the rename: a file held open by a viewer may refuse it, on Windows
        // above all.
        emit ReleaseRequested();
        return RenameRecord(env_, *record, name, ext);
      },
      prompter_, grid_.window());
  if (dialog.exec() != QDialog::Accepted) return;
  grid_.Model().MarksChanged();  // the row shows the new name
  emit ResultsChanged();
}

void FileCommands::RowsRemoved(int current_row) {
  // Single-file groups go before Rebuild, so that the model is built once from the final results;
  // more rows may therefore vanish than the user selected.
  ScanResult* results = grid_.Model().Result();
  // Groups left with one file go as after an action, when the settings say so.
  if (settings_.Options().marking.drop_single_file_groups) DropSingleFileGroups(*results);
  grid_.Model().Rebuild();
  const int rows = grid_.Model().rowCount();
  // The row count must be read after Rebuild. With row 8 current and 7 rows left, min(8, 6)
  // selects row 6, the last one; with no rows left nothing is selected.
  if (rows > 0) grid_.selectRow(std::min(current_row, rows - 1));
  emit ResultsChanged();
}

void FileCommands::RemoveFromList() {
  const std::vector<FileRecord*> selected = grid_.SelectedRecords();
  // An empty selection ends here without a question, and so does a No, before anything is released
  // or changed.
  if (selected.empty() || !prompter_.Confirm(QString::fromUtf8(kRemoveFromListQuestion), grid_.window()))
    return;
  emit ReleaseRequested();
  // Read before the removal, because the rebuild changes which row is current.
  const int current = grid_.currentIndex().row();
  // The selected pointers are not used after this call, as their records have left the results.
  RemoveRecords(*grid_.Model().Result(), selected);
  RowsRemoved(current);
}

void FileCommands::RemoveGroups() {
  const std::vector<FileRecord*> selected = grid_.SelectedRecords();
  if (selected.empty() || !prompter_.Confirm(QString::fromUtf8(kRemoveGroupQuestion), grid_.window()))
    return;
  emit ReleaseRequested();
  const int current = grid_.currentIndex().row();
  // The selected rows stand for their groups here, so files that were not selected can go too.
  RemoveGroupsOf(*grid_.Model().Result(), selected);
  RowsRemoved(current);
}

void FileCommands::DeleteFromDisk() {
  const std::vector<FileRecord*> selected = grid_.SelectedRecords();
  if (selected.empty() || !prompter_.Confirm(QString::fromUtf8(kDeleteFromDiskQuestion), grid_.window()))
    return;
  emit ReleaseRequested();
  const int current = grid_.currentIndex().row();
  // Override cursors form a stack: each set needs its restore, so no return may come between the
  // two. The deletion runs in this thread and the window does not respond meanwhile.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The qualifier is needed: inside the class the plain name finds the member function, which
  // hides the core's function of that name.
  quillane::DeleteFromDisk(env_, *grid_.Model().Result(), selected);
  QApplication::restoreOverrideCursor();
  RowsRemoved(current);
}

void FileCommands::ShowInFolder() {
  const FileRecord* record = Current();
  // No current row is silently ignored; only a failed request gives a message.
  if (record != nullptr && !desktop_.ShowInFolder(record->FullPath()))
    prompter_.Error(QStringLiteral("The folder of \"%1\" could not be shown.")
                        .arg(PathText(record->FullPath())),
                    grid_.window());
}

void FileCommands::Properties() {
  const FileRecord* record = Current();
  // Ends both when there is no file and when the desktop has shown its own properties; only a
  // refusal goes on to the dialog below.
  if (record == nullptr || desktop_.ShowProperties(record->FullPath())) return;
  // No file manager to ask: the facts in a dialog of our own.
  FilePropertiesDialog dialog(env_, record->FullPath(), grid_.window());
  dialog.exec();
}

}  // namespace quillane
