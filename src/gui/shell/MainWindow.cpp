/*
 * Builds the main window and connects its parts, which do the actual work. The constructor makes
 * the controllers and models first, then the panels that take them, then applies the stored
 * layout, and wires most signals last. A scan goes from StartScan through the controller's
 * signals: Started locks the controls, ResultsReady fills the grid, Idle unlocks them. The results
 * stay with the scan controller; the grid's model gets a pointer to them, which is withdrawn while
 * they are cleared or a file action runs.
 */
#include "gui/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QProgressBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>

#include "gui/common/Icons.h"
#include "gui/actions/ActionCommands.h"
#include "gui/actions/ActionPanel.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/PanelSplitter.h"
#include "gui/common/Placement.h"
#include "gui/common/Product.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/files/FileCommands.h"
#include "gui/folders/FolderListModel.h"
#include "gui/folders/FolderPicker.h"
#include "gui/marking/MarkingCommands.h"
#include "gui/preview/PreviewCommands.h"
#include "gui/preview/PreviewPanel.h"
#include "gui/project/ProjectCommands.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/results/TitlePanel.h"
#include "gui/scan/FilterDialog.h"
#include "gui/scan/ScanController.h"
#include "gui/scan/ScanPanel.h"
#include "gui/settings/AppSettings.h"
#include "gui/settings/OptionsDialog.h"
#include "gui/shell/BottomPanel.h"
#include "gui/shell/MainActions.h"
#include "gui/shell/StatusArea.h"
#include "gui/shell/TrayIcon.h"
#include "gui/shell/WindowKeys.h"

namespace quillane {

// Names the window and keys its placement. Reading and saving must use the same key, or a stored
// placement is not found again.
constexpr char kMainFormKey[] = "MainForm";

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent),
      env_(services.env),
      settings_(services.settings),
      desktop_(services.desktop),
      prompter_(services.prompter),
      scans_(new ScanController({env_, settings_, prompter_, desktop_}, this)),
      actions_(new MainActions(*this)),
      status_(new StatusArea(*statusBar(), desktop_)),
      results_model_(new ResultsModel(env_, this)),
      folder_model_(new FolderListModel(this)) {
  setObjectName(QString::fromLatin1(kMainFormKey));
  setWindowIcon(OwnIcon("quillane"));

  main_splitter_ = new PanelSplitter(Qt::Horizontal, 20, this);
  main_splitter_->addWidget(BuildLeftArea());
  main_splitter_->addWidget(BuildRightPanel());
  main_splitter_->setStretchFactor(0, 1);
  main_splitter_->setStretchFactor(1, 0);
  main_splitter_->setCollapsible(0, false);
  main_splitter_->setSizes({644, 330});
  // The parameter width hides the member function, hence this->width(). The last argument is
  // worked out on every call and so follows the window: 974 - 660 = 314 at the default width.
  main_splitter_->SetSizeRule([this](int width, int proposed) {
    return AcceptPanelSize(width, proposed, 280, this->width() - 660);
  });
  setCentralWidget(main_splitter_);
  // Needs the central widget in place, since its size hint counts. The resize that follows is
  // raised to the minimum found here; the stored placement is applied later, so that the default
  // size does not overwrite it.
  FitMinimumSize();
  resize(QSize(974, 677).expandedTo(minimumSize()));
  setAcceptDrops(true);

  if (desktop_.TrayAvailable()) {
    tray_ = new TrayIcon(*this, *actions_, [this] { return settings_.Prefs().minimize_to_tray; });
    tray_->FollowScans(*scans_);
  }
  auto* keys = new WindowKeys(*this, [this] { return scans_->Scanning(); });
  connect(keys, &WindowKeys::StopRequested, scans_, &ScanController::Stop);
  connect(keys, &WindowKeys::UnmarkGroupRequested, grid_, &ResultsView::UnmarkCurrentGroup);

  ApplyGridPreferences();
  grid_->LoadLayout(settings_.Stored(), settings_.Prefs().columns);
  ApplyPlacement(*this, settings_.Stored(), kMainFormKey, kMainFormKey, true);

  // The order matters: WireFileActions creates files_, which WirePreview connects to, and
  // WireMarking comes earlier so that the marking commands are set up on the grid before the file
  // commands.
  WireActions();
  WireScans();
  WireMarking();
  WireFileActions();
  WirePreview();
  connect(results_model_, &ResultsModel::MarkToggled, this, &MainWindow::MarksChanged);
  // Keeps a column choice made in the grid, so the options dialog, which opens with the current
  // settings, starts from the same columns.
  connect(grid_, &ResultsView::ColumnsShown, this, [this](uint32_t bits) {
    settings_.Update([&](AppSettings::Values& v) { v.preferences.columns = bits; });
  });
  SetCaption();
  SetScanControlsEnabled(true);
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::BuildLeftArea() {
  left_area_ = new QWidget(this);
  auto* layout = new QVBoxLayout(left_area_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  title_panel_ = new TitlePanel(left_area_);
  layout->addWidget(title_panel_);

  grid_ = new ResultsView(*results_model_, left_area_);
  title_panel_->setBuddy(grid_);

  auto* vertical = new PanelSplitter(Qt::Vertical, 10, left_area_);
  vertical->addWidget(grid_);
  auto* bottom = new BottomPanel(env_, settings_, prompter_, FromBytes(env_.TrashName()), vertical);
  marking_panel_ = &bottom->Marking();
  action_panel_ = &bottom->Actions();
  preview_panel_ = &bottom->Preview();
  vertical->addWidget(bottom);
  vertical->setStretchFactor(0, 1);
  vertical->setCollapsible(0, false);
  vertical->setCollapsible(1, false);
  vertical->setSizes({400, 220});
  vertical->SetSizeRule([this](int height, int proposed) {
    return AcceptPanelSize(height, proposed, 220, this->height() - 300);
  });
  layout->addWidget(vertical, 1);
  return left_area_;
}

// Needs actions_ to exist, because the scan panel is given the same start and stop actions that
// the tool bar shows.
QWidget* MainWindow::BuildRightPanel() {
  auto* splitter = new PanelSplitter(Qt::Vertical, 10, this);
  folders_panel_ = new FoldersPanel(env_, *folder_model_, settings_, prompter_, splitter);
  scan_panel_ = new ScanPanel(settings_, actions_->start_scan, actions_->stop_scan, splitter);
  splitter->addWidget(folders_panel_);
  splitter->addWidget(scan_panel_);
  splitter->setStretchFactor(0, 1);
  splitter->setCollapsible(0, false);
  splitter->setCollapsible(1, false);
  splitter->setSizes({340, 260});
  // As wide as its captions need in the font in use: no check box text is cut.
  splitter->setMinimumWidth(std::max(240, scan_panel_->minimumSizeHint().width()));
  // The "Scan" panel grows only while the folder list keeps a usable height.
  splitter->SetSizeRule([this](int height, int proposed) {
    // Judged by the heights before the change: 260 to 250 passes because 260 >= 240, 230 to 220
    // does not. Growing from 260 to 270 passes while the folder list has at least 250. An
    // unchanged height gives false.
    return (proposed < height && height >= 240) ||
           (height < proposed && folders_panel_->height() >= 250);
  });
  return splitter;
}

void MainWindow::WireActions() {
  MainActions& a = *actions_;
  projects_ = new ProjectCommands({env_, settings_, prompter_, *scans_}, *a.reopen_menu, this, this);
  connect(a.open_project, &QAction::triggered, projects_, &ProjectCommands::Open);
  connect(a.save_project, &QAction::triggered, projects_, &ProjectCommands::Save);
  connect(a.save_project_as, &QAction::triggered, projects_, &ProjectCommands::SaveAs);
  connect(a.export_results, &QAction::triggered, projects_, &ProjectCommands::Export);
  connect(projects_, &ProjectCommands::Busy, status_, &StatusArea::ShowBusy);
  connect(a.new_project, &QAction::triggered, this, &MainWindow::NewProject);
  connect(a.start_scan, &QAction::triggered, this, &MainWindow::StartScan);
  connect(a.stop_scan, &QAction::triggered, scans_, &ScanController::Stop);
  connect(a.pause, &QAction::triggered, scans_, &ScanController::TogglePause);
  connect(a.add_folder, &QAction::triggered, folders_panel_, &FoldersPanel::AddFromPicker);
  connect(a.exit, &QAction::triggered, this, &QWidget::close);
  connect(a.options, &QAction::triggered, this, &MainWindow::ShowOptions);
}

void MainWindow::WireMarking() {
  // Shared by the marking commands and the filter. It captures this and no local variable, so a
  // copy may outlive this function.
  auto pick = [this](const QString& selected) {
    return PickFolders(prompter_, settings_, selected, this);
  };
  marking_ = new MarkingCommands(*grid_, settings_, prompter_, pick, this);
  marking_->Attach(*marking_panel_, *actions_->auto_check, *actions_->quick_check, this);
  connect(marking_, &MarkingCommands::MarksChanged, this, &MainWindow::MarksChanged);
  BindFilterButton(*actions_->filter, settings_, prompter_, pick, this);
}

void MainWindow::WireFileActions() {
  file_actions_ = new ActionCommands({env_, settings_, prompter_, desktop_, *scans_}, this, this);
  connect(action_panel_, &ActionPanel::PerformRequested, file_actions_, &ActionCommands::Perform);
  // The run owns the results until it ends: the grid shows none of them meanwhile, and the
  // preview holds no file the run may move, trash or delete.
  connect(file_actions_, &ActionCommands::RunStarting, this, [this] {
    preview_panel_->ClearPreview();
    results_model_->SetResult(nullptr);
  });
  connect(file_actions_, &ActionCommands::RunEnded, this, &MainWindow::ResultsRebuilt);

  // The single-file commands join the grid's menu above the marking commands.
  files_ = new FileCommands(*grid_, {env_, settings_, prompter_, desktop_}, this);
  connect(files_, &FileCommands::ResultsChanged, this, &MainWindow::MarksChanged);
  connect(files_, &FileCommands::ReleaseRequested, preview_panel_, &PreviewPanel::ClearPreview);
}

void MainWindow::WirePreview() {
  previews_ = new PreviewCommands({env_, settings_, prompter_}, *grid_, *preview_panel_, this);
  connect(files_, &FileCommands::ViewRequested, previews_, &PreviewCommands::OpenWindow);
}

// Gives the grid its results back after a file run. Unlike MarksChanged, it does not set the
// modified flag itself.
void MainWindow::ResultsRebuilt() {
  results_model_->SetResult(&scans_->Result());
  actions_->SetHasResults(results_model_->rowCount() > 0);
  UpdateTitlePanel();
}

void MainWindow::MarksChanged() {
  scans_->SetModified(true);
  UpdateTitlePanel();
  // The rows are counted again because this also runs after a file command changed the results;
  // with no row left, the marking commands close.
  actions_->SetHasResults(results_model_->rowCount() > 0);
}

void MainWindow::WireScans() {
  ScanController& s = *scans_;
  connect(&s, &ScanController::ResultsCleared, this, [this] {
    preview_panel_->ClearPreview();
    results_model_->SetResult(nullptr);
    actions_->SetHasResults(false);
    title_panel_->Reset();
  });
  connect(&s, &ScanController::Started, this, [this] {
    ApplyGridPreferences();
    // Override cursors form a stack. Started pushes one, a pause takes it off and resuming pushes
    // it again, so the depth goes 1, 0, 1 over a scan held once.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SetScanControlsEnabled(false);
    status_->Rest();
  });
  connect(&s, &ScanController::Progress, this, [this](const ProgressDisplay& shown) {
    status_->Show(shown);
    if (shown.caption) setWindowTitle(*shown.caption);
  });
  connect(&s, &ScanController::PausedChanged, this, [this](bool paused) {
    actions_->SetPaused(paused);
    if (paused) {
      // A QProgressBar with a range of 0 to 0 shows endless motion, which would look like work
      // during a pause. A bar with a real maximum keeps its position.
      if (status_->Bar().maximum() == 0) status_->Rest();
      QApplication::restoreOverrideCursor();
    } else {
      QApplication::setOverrideCursor(Qt::BusyCursor);
    }
  });
  connect(&s, &ScanController::Ending, this, [this] {
    actions_->SetPaused(false);
    actions_->pause->setEnabled(false);
    status_->Rest();
    // A grid sorted by its check boxes shows the names' order once the rule has marked.
    if (!scans_->Stopping()) grid_->LeaveCheckOrder();
  });
  connect(&s, &ScanController::StatusText, status_, &StatusArea::SetText);
  connect(&s, &ScanController::ResultsReady, this, &MainWindow::ShowResults);
  connect(&s, &ScanController::FoldersLoaded, folder_model_, &FolderListModel::SetFolders);
  connect(&s, &ScanController::ProjectChanged, this, &MainWindow::SetCaption);
  connect(&s, &ScanController::Idle, this, [this] {
    status_->Rest();
    // Clears whatever is left: one cursor after a plain run, none when the scan ended while it was
    // held.
    while (QApplication::overrideCursor() != nullptr)
      QApplication::restoreOverrideCursor();
    // Comes before setFocus, as a disabled widget takes no focus and the grid lies in left_area_.
    SetScanControlsEnabled(true);
    if (isVisible()) {
      grid_->setFocus();
      // rowAt gives -1 when no row lies at the top edge; max turns that into row 0.
      if (results_model_->rowCount() > 0) grid_->selectRow(std::max(grid_->rowAt(0), 0));
    }
    emit ScanFinished();
  });
  connect(&s, &ScanController::QuitRequested, this, [this](int exit_code) {
    exit_code_ = exit_code;
    // Posted to the event loop instead of called at once, so the window does not close inside the
    // controller's own signal. close() leads to closeEvent, which saves the window's state in the
    // ordinary case.
    QMetaObject::invokeMethod(
        this,
        [this] {
          close();
          // The run ends even where the window system drops the close (a first start under
          // Wine does): the window's state is kept as a close keeps it.
          if (isVisible()) {
            SaveWindowState();
            hide();
            QCoreApplication::exit(exit_code_);
          }
        },
        Qt::QueuedConnection);
  });
}

// Runs at construction, at each scan start and after the options are accepted, so the grid works
// with the preferences and the similarity of that moment.
void MainWindow::ApplyGridPreferences() {
  grid_->ApplyPreferences(settings_.Prefs(), settings_.Options().scan.similarity);
}

void MainWindow::ShowResults() {
  ResultsAppearance look = results_model_->Appearance();
  look.collected_files = scans_->CollectedFiles();
  results_model_->SetAppearance(look);
  results_model_->SetResult(&scans_->Result());
  actions_->SetHasResults(results_model_->rowCount() > 0);
  // Rows of several groups interleave in the grid's own order; whole groups were ordered when
  // the scan ended.
  if (!look.keep_groups_whole) grid_->SortAgain();
  UpdateTitlePanel();
}

void MainWindow::StartScan() {
  const std::optional<std::pair<SortColumn, bool>> sorted = grid_->SortedBy();
  GridOrder order;
  if (sorted) std::tie(order.column, order.descending) = *sorted;
  scans_->Start(folder_model_->Folders(), order);
}

std::vector<FoldersPanel::Refused> MainWindow::AddFolders(const std::vector<std::string>& paths) {
  return folders_panel_->AddFolders(paths);
}

bool MainWindow::OpenProject(const std::string& path) {
  return projects_->OpenPath(PathText(path));
}

void MainWindow::OpenLastProject() {
  projects_->OpenLastWhenAsked();
}

void MainWindow::NewProject() {
  scans_->NewProject();
  // The list is emptied before the picker opens, and nothing here refills it if no folder is
  // chosen.
  folder_model_->SetFolders({});
  folders_panel_->AddFromPicker();
}

void MainWindow::ShowOptions() {
  OptionsDialog dialog(settings_.Current(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Commit comes first, since the grid calls below read the settings and would otherwise get the
  // old values. A failed store is reported last, after the grid has been updated.
  const Status stored = settings_.Commit(dialog.Edited());
  grid_->ShowColumns(settings_.Prefs().columns);
  ApplyGridPreferences();
  grid_->viewport()->update();
  if (!stored.Ok()) prompter_.Error(FromBytes(stored.Message()), this);
}

// The left area, with grid, marking, file actions and preview, is disabled whole, and so is the
// folder panel. The scan panel is only told of the scan, as disabling it would also cut off its
// stop control.
void MainWindow::SetScanControlsEnabled(bool enabled) {
  actions_->SetScanning(!enabled);
  left_area_->setEnabled(enabled);
  folders_panel_->setEnabled(enabled);
  scan_panel_->SetScanning(!enabled);
}

void MainWindow::SetCaption() {
  const Project& project = scans_->CurrentProject();
  const QString name = QFileInfo(PathText(project.file_name)).fileName();
  // A modified music.qp gives the program title and " - [music.qp] *"; an empty file name gives "
  // - []". The two-argument arg fills both places in one pass, so a %2 inside a file name stays as
  // text.
  setWindowTitle(ProgramTitle() + QStringLiteral(" - [%1]%2").arg(
                                      name, project.is_modified ? QStringLiteral(" *") : QString()));
}

void MainWindow::UpdateTitlePanel() {
  title_panel_->ShowTotals(results_model_->Result());
}

PreviewWindow& MainWindow::PreviewForm() {
  return previews_->Window();
}

QString MainWindow::StatusText() const {
  return status_->Text();
}

QString MainWindow::TitlePanelText() const {
  return title_panel_->text();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (scans_->Scanning()) {
    // A refusal returns before anything is stored; consent drops the scan first and then saves the
    // window's state.
    if (!prompter_.Confirm(QStringLiteral("Do you want to stop the current operation?"), this)) {
      event->ignore();
      return;
    }
    scans_->Abandon();
  }
  SaveWindowState();
  event->accept();
}

void MainWindow::SaveWindowState() {
  const bool maximized = isMaximized();
  // While maximized, geometry() is the enlarged frame and normalGeometry() the one to go back to.
  // Storing the latter with the flag keeps both for a later start.
  const QRect frame = maximized ? normalGeometry() : geometry();
  // Grid layout and placement go into one write. A failure is only printed, so it does not hold up
  // closing.
  const Status saved = settings_.Write([&](StoreData& stored) {
    grid_->SaveLayout(stored);
    SavePlacement(stored, kMainFormKey, kMainFormKey, frame, maximized);
  });
  if (!saved.Ok()) std::fprintf(stderr, "quillane: %s\n", saved.Message().c_str());
  if (tray_ != nullptr) tray_->Hide();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  // The dropped items stay where they are: the list only names them.
  event->setDropAction(Qt::CopyAction);
  // accept() keeps the copy action set above, while acceptProposedAction() would return to the one
  // the source proposed.
  event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const DroppedItems dropped = FolderListModel::Dropped(event->mimeData()->urls());
  // Dropped files and vanished items are left out without a word.
  AddFolders(dropped.folders);
  if (!dropped.project.empty() && !scans_->Scanning()) OpenProject(dropped.project);
  // Reporting a move could make the source delete the dropped items.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// Width and height each take the larger value on their own: a tool bar 1000 wide and parts adding
// up to 600 high give 1000 by 640.
void MainWindow::FitMinimumSize() {
  // The designed minimum, or what the tool bar and the panels need in a larger font.
  setMinimumSize(QSize(945, 640).expandedTo(
      QSize(actions_->tool_bar->sizeHint().width(), centralWidget()->minimumSizeHint().height() +
                                                        actions_->tool_bar->sizeHint().height() +
                                                        menuBar()->sizeHint().height() +
                                                        statusBar()->sizeHint().height())));
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Size hints change with the font, so the minimum is worked out again. Qt enlarges a window that
  // lies below a raised minimum.
  if (event->type() == QEvent::FontChange) FitMinimumSize();
}

}  // namespace quillane
