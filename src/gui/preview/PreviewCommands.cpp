/*
 * Keeps the panel on the grid's current row and hands that row to the preview window on request.
 * Both read the row from the grid, which is their shared state.
 */
#include "gui/preview/PreviewCommands.h"

#include <QItemSelectionModel>

#include "gui/preview/PreviewPanel.h"
#include "gui/preview/PreviewWindow.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/settings/AppSettings.h"

namespace quillane {

PreviewCommands::PreviewCommands(Services services, ResultsView& grid, PreviewPanel& panel,
                                 QWidget* owner)
    : QObject(owner),
      settings_(services.settings),
      grid_(grid),
      panel_(panel),
      window_(new PreviewWindow(services.env, grid, services.settings, services.prompter, owner)) {
  connect(grid_.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &PreviewCommands::ShowCurrentRow);
  connect(&panel_, &PreviewPanel::OpenRequested, this, &PreviewCommands::OpenWindow);
}

void PreviewCommands::ShowCurrentRow() {
  // The setting goes first because ShowFile leads to a load that depends on it.
  panel_.SetOfficeDocuments(settings_.Prefs().preview_office_files);
  panel_.ShowFile(grid_.Model().RecordAt(grid_.currentIndex().row()));
}

void PreviewCommands::OpenWindow() {
  const int row = grid_.currentIndex().row();
  // Without a current row the index is invalid and its row is -1.
  if (row < 0) return;
  panel_.ClearPreview();
  window_->Open(row);
  // Open returns once the modal window is closed, and stepping there may have moved the current
  // row, so it is read afresh.
  ShowCurrentRow();
}

}  // namespace quillane
