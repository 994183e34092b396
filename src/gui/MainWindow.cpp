/*
 * Builds the main window and takes one scan at a time through it. The constructor loads the
 * settings, creates the shared actions, then the menus and panels that use them, and fills the
 * controls last. StartScan turns the controls' state into a request for session_, ProgressTick
 * polls the session on a timer, and OnScanEnded, queued from the worker to the window's thread,
 * shows the result and goes back to idle. The flags scanning_, stopping_ and paused_ tell the
 * handlers which stage they are in. Changed settings go to the store at once, the window layout on
 * closing.
 */
#include "gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <cstdio>

#include "engine/NumberText.h"
#include "gui/DesktopServices.h"
#include "gui/FolderListModel.h"
#include "gui/FolderPicker.h"
#include "gui/GridLayout.h"
#include "gui/PanelSplitter.h"
#include "gui/Placement.h"
#include "gui/Prompter.h"
#include "gui/ResultsModel.h"
#include "gui/SimilarityDelegate.h"
#include "gui/Version.h"
#include "marking/AutoCheck.h"
#include "persistence/StoredSettings.h"

namespace quillane {
namespace {

const char kProductName[] = "Quillane";
// The product's web pages, and the mail that recommends it.
const char kHomePage[] = "https://www.vesmarc.com/quillane/";
const char kSupportPage[] = "https://www.vesmarc.com/quillane/support/";
const char kFaqPage[] = "https://www.vesmarc.com/quillane/faq/";
const char kMailSubject[] = "Quillane - a duplicate file finder";
const char kMailBody[] =
    "Hello,\n\nI use Quillane to find and clean up duplicate files, and I think you would like "
    "it too.\nIt is here: https://www.vesmarc.com/quillane/\n";

// Used as the window's object name and as both keys of its stored placement. With another value, a
// placement saved earlier would no longer be found.
const char kMainFormKey[] = "MainForm";

// The desktop theme's icon wins; the one built into the resources is the fallback for themes that
// lack the name, and for platforms without icon themes.
QIcon ThemeIcon(const char* theme_name, const char* resource) {
  return QIcon::fromTheme(QString::fromLatin1(theme_name),
                          QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(resource)));
}

// Passes the length explicitly, so a text containing a null byte is not cut short. Bytes that are
// not valid UTF-8 come out as replacement characters.
QString FromBytes(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Formats as h:mm:ss and cuts off the part below a second. 3,725,900 ms gives 3725 s, which is
// 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds, so "1:02:05". The hours are
// neither padded nor wrapped at a day.
QString ElapsedText(std::chrono::milliseconds elapsed) {
  const qint64 seconds = elapsed.count() / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// QStringLiteral needs a literal at compile time, so the macro must expand to a quoted string.
QString VersionText() {
  return QStringLiteral(QUILLANE_VERSION_FOUR);
}

QString ProgramTitle() {
  QString title = QString::fromLatin1(kProductName) + QLatin1Char(' ') + VersionText();
  // A pointer of 8 bytes identifies a 64-bit build. This describes the program itself, not the
  // system it runs on.
  if (sizeof(void*) == 8) title += QStringLiteral(" (64-bit)");
  return title;
}

MainWindow::MainWindow(MainWindowServices services, GuiArgs args, QWidget* parent)
    : QMainWindow(parent),
      env_(services.env),
      store_(services.store),
      desktop_(services.desktop),
      prompter_(services.prompter),
      args_(std::move(args)),
      settings_(services.env),
      session_(services.env),
      title_(ProgramTitle()) {
  setObjectName(QString::fromLatin1(kMainFormKey));
  setWindowIcon(QIcon(QStringLiteral(":/icons/quillane.svg")));
  results_model_ = new ResultsModel(env_, this);
  folder_model_ = new FolderListModel(this);

  // Both sets of settings are read before any widget exists, because the lambdas and builders
  // below refer to them. LoadSettingsIntoControls carries the values into the controls once these
  // have been built.
  LoadSettings(settings_, store_, env_);
  LoadStoredSettings(preferences_, store_.Read(), env_);
  // The actions must exist first: the menus, the tool bar, the scan button and the tray menu all
  // take them over by pointer.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();

  main_splitter_ = new PanelSplitter(Qt::Horizontal, 20, this);
  main_splitter_->addWidget(BuildLeftArea());
  main_splitter_->addWidget(BuildRightPanel());
  main_splitter_->setStretchFactor(0, 1);
  main_splitter_->setStretchFactor(1, 0);
  main_splitter_->setCollapsible(0, false);
  main_splitter_->setSizes({644, 330});
  // The rule reads the window's width each time it is asked, so its last argument follows a
  // resize: it is 974 - 660 = 314 at the initial width.
  main_splitter_->SetSizeRule([this](int width, int proposed) {
    return AcceptPanelSize(width, proposed, 280, this->width() - 660);
  });
  setCentralWidget(main_splitter_);
  setMinimumSize(945, 640);
  // The starting size; RestoreWindowPlacement runs further down and can replace it with the stored
  // one.
  resize(974, 677);

  // tray_ is created only where the desktop offers a tray, which is why the other methods test it
  // for null before using it.
  if (desktop_.TrayAvailable()) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(QString::fromLatin1(kProductName));
    auto* menu = new QMenu(this);
    menu->addAction(start_action_);
    menu->addAction(pause_action_);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Restore"), this, &MainWindow::RestoreFromTray);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Exit"), this, [this] {
      // The window comes back first because closeEvent may ask whether to stop a running scan, and
      // that question has this window as its parent.
      RestoreFromTray();
      close();
    });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) RestoreFromTray();
    });
    tray_timer_.setInterval(200);
    connect(&tray_timer_, &QTimer::timeout, this, [this] {
      static const char* const frames[] = {":/icons/tray-1.svg", ":/icons/tray-2.svg",
                                           ":/icons/tray-3.svg", ":/icons/tray-4.svg"};
      // Advancing modulo 4 keeps the index inside the four frames. The index is a member, so an
      // animation that was stopped goes on from the frame it had reached.
      tray_frame_ = (tray_frame_ + 1) % 4;
      tray_->setIcon(QIcon(QString::fromLatin1(frames[tray_frame_])));
    });
  }

  const StoreData stored = store_.Read();
  LoadGridLayout(stored, *grid_->horizontalHeader(), ResultsModel::kColumnCount);
  // Applied after the stored layout, so the column preferences have the last word on which columns
  // are shown.
  ApplyColumnVisibility(*grid_->horizontalHeader(), preferences_.columns);
  LoadSettingsIntoControls();
  RestoreWindowPlacement();
  SetCaption(true);

  timer_.setInterval(250);
  connect(&timer_, &QTimer::timeout, this, &MainWindow::ProgressTick);
  // A changed mark alters the project and the checked totals, so both the caption and the panel
  // above the grid are brought up to date.
  connect(results_model_, &ResultsModel::MarkToggled, this, [this] {
    SetCaption(true);
    UpdateStatusLine();
  });
  setAcceptDrops(true);
  // Installed on the application rather than on the window, so that eventFilter sees a key before
  // the control that has the focus. The destructor removes it again.
  qApp->installEventFilter(this);

  // The scan's end arrives on the worker's thread; the window handles it on its own.
  session_.on_ended = [this, detached = end_detached_] {
    // The callback holds its own copy of the pointer to the flag and tests it before it touches
    // the window. Once closeEvent or the destructor has set the flag, the end of a scan is no
    // longer posted.
    if (detached->load()) return;
    // Queued, so OnScanEnded runs from the event loop of the window's thread. It may therefore
    // change widgets, and its session_.Wait() does not make the worker wait for itself.
    QMetaObject::invokeMethod(this, &MainWindow::OnScanEnded, Qt::QueuedConnection);
  };
  // Also gives the actions marked "later" their disabled state. It has to follow BuildMenus and
  // BuildToolBar, because their copied entries learn of that state through enabledChanged.
  SetScanControlsEnabled(true);
}

MainWindow::~MainWindow() {
  // Set before Cancel, so that the end this brings about is not posted to a window that is going
  // away. Wait then holds the destructor until the worker has finished, before the members are
  // destroyed.
  end_detached_->store(true);
  qApp->removeEventFilter(this);
  session_.Cancel();
  session_.Wait();
}

void MainWindow::BuildActions() {
  // Gives each action the window as parent, which deletes it in the end. The hint serves both as
  // the tool tip and as the text the status bar shows while the pointer is over the action.
  auto make = [this](const QString& caption, const QIcon& icon, const QString& hint) {
    auto* action = new QAction(icon, caption, this);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
  };
  new_action_ = make(QStringLiteral("New Project"), ThemeIcon("document-new", "new.svg"),
                     QStringLiteral("New Project"));
  new_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
  connect(new_action_, &QAction::triggered, this, &MainWindow::NewProject);
  open_action_ = make(QStringLiteral("Open Project"), ThemeIcon("document-open", "open.svg"),
                      QStringLiteral("Open Project"));
  open_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  save_action_ = make(QStringLiteral("Save Project"), ThemeIcon("document-save", "save.svg"),
                      QStringLiteral("Save Project"));
  save_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  save_as_action_ = make(QStringLiteral("Save As"), ThemeIcon("document-save-as", "save.svg"),
                         QStringLiteral("Save Project As"));
  start_action_ = make(QStringLiteral("Start Scan"), ThemeIcon("media-playback-start", "play.svg"),
                       QStringLiteral("Start Scan"));
  connect(start_action_, &QAction::triggered, this, &MainWindow::StartScan);
  stop_action_ = make(QStringLiteral("Stop Scan"), ThemeIcon("process-stop", "stop.svg"),
                      QStringLiteral("Stop Scan"));
  stop_action_->setEnabled(false);
  connect(stop_action_, &QAction::triggered, this, &MainWindow::StopScan);
  options_action_ = make(QStringLiteral("Options..."), ThemeIcon("preferences-system", "settings.svg"),
                         QStringLiteral("Options"));
  add_folder_action_ = make(QStringLiteral("Add Folder"), ThemeIcon("folder-new", "add-folder.svg"),
                            QStringLiteral("Add Folder"));
  connect(add_folder_action_, &QAction::triggered, this, &MainWindow::AddFolderFromPicker);
  filter_action_ = make(QStringLiteral("Filter"), ThemeIcon("view-filter", "filter.svg"),
                        QStringLiteral("Filter"));
  filter_action_->setCheckable(true);
  pause_action_ = make(QStringLiteral("Pause"), ThemeIcon("media-playback-pause", "pause.svg"),
                       QStringLiteral("Pause"));
  pause_action_->setEnabled(false);
  connect(pause_action_, &QAction::triggered, this, &MainWindow::TogglePause);
  auto_check_action_ = make(QStringLiteral("Auto Check"), ThemeIcon("checkbox", "auto-check.svg"),
                            QStringLiteral("Auto Check Duplicates"));
  quick_check_action_ = make(QStringLiteral("Quick Check"), ThemeIcon("edit-select-all", "quick-check.svg"),
                             QStringLiteral("Quick Check"));
  export_action_ = make(QStringLiteral("Export..."), QIcon(), QStringLiteral("Export"));
  // Opening, saving and exporting projects, the options, the filter and the marking commands
  // come with their dialogs; until then their commands stay disabled.
  for (QAction* later : {open_action_, save_action_, save_as_action_, options_action_,
                         filter_action_, auto_check_action_, quick_check_action_, export_action_})
    later->setProperty("later", true);
}

// Entries whose caption differs from the tool bar's are separate actions tied to the shared one:
// triggering the entry triggers the shared action, and enabledChanged copies its state back.
// SetScanControlsEnabled thus has to deal with the shared actions only. Entries with the same
// caption use the shared action itself.
void MainWindow::BuildMenus() {
  file_menu_ = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* file_new = file_menu_->addAction(new_action_->icon(), QStringLiteral("New Project"));
  file_new->setShortcut(new_action_->shortcut());
  file_new->setToolTip(QStringLiteral("New"));
  connect(file_new, &QAction::triggered, new_action_, &QAction::trigger);
  connect(new_action_, &QAction::enabledChanged, file_new, &QAction::setEnabled);
  QAction* file_open = file_menu_->addAction(open_action_->icon(), QStringLiteral("Open Project..."));
  file_open->setShortcut(open_action_->shortcut());
  connect(file_open, &QAction::triggered, open_action_, &QAction::trigger);
  // Carries changes only, not the present state. That is enough because both actions start enabled
  // and the constructor's final SetScanControlsEnabled call makes the first change.
  connect(open_action_, &QAction::enabledChanged, file_open, &QAction::setEnabled);
  QMenu* reopen = file_menu_->addMenu(QStringLiteral("Reopen"));
  reopen->setEnabled(false);
  file_menu_->addAction(save_action_);
  QAction* save_as = file_menu_->addAction(save_as_action_->icon(), QStringLiteral("Save Project As..."));
  save_as->setToolTip(QStringLiteral("Save Project As"));
  connect(save_as, &QAction::triggered, save_as_action_, &QAction::trigger);
  connect(save_as_action_, &QAction::enabledChanged, save_as, &QAction::setEnabled);
  file_menu_->addSeparator();
  file_menu_->addAction(export_action_);
  file_menu_->addSeparator();
  file_menu_->addAction(options_action_);
  file_menu_->addSeparator();
  QAction* exit = file_menu_->addAction(QStringLiteral("Exit"));
  exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
  // Goes through close() and so through closeEvent, which asks about a running scan and saves the
  // window state.
  connect(exit, &QAction::triggered, this, &QWidget::close);

  help_menu_ = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* help = help_menu_->addAction(ThemeIcon("help-contents", "help.svg"), QStringLiteral("Help"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QAction::triggered, this, &MainWindow::ShowManual);
  help_menu_->addAction(ThemeIcon("go-home", "home.svg"), QStringLiteral("Go To Homepage"), this,
                        [this] { OpenAddress(kHomePage); });
  help_menu_->addSeparator();
  help_menu_->addAction(ThemeIcon("mail-message-new", "mail.svg"), QStringLiteral("Tell A Friend"),
                        this, [this] {
                          // The address names no recipient, which leaves that choice to the user
                          // in the mail program. QUrlQuery takes care of encoding the spaces and
                          // line breaks of the subject and body.
                          QUrl mail(QStringLiteral("mailto:"));
                          QUrlQuery query;
                          query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(kMailSubject));
                          query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(kMailBody));
                          mail.setQuery(query);
                          desktop_.OpenUrl(mail);
                        });
  help_menu_->addAction(ThemeIcon("help-browser", "support.svg"), QStringLiteral("Support"), this,
                        [this] { OpenAddress(kSupportPage); });
  help_menu_->addAction(QStringLiteral("FAQ (Frequently Asked Questions)"), this,
                        [this] { OpenAddress(kFaqPage); });
  help_menu_->addSeparator();
  help_menu_->addAction(ThemeIcon("help-about", "info.svg"), QStringLiteral("About"), this,
                        &MainWindow::ShowAbout);
}

void MainWindow::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Tool bar"));
  bar->setObjectName(QStringLiteral("ToolBar"));
  bar->setMovable(false);
  bar->setIconSize(QSize(32, 32));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->addAction(new_action_);
  bar->addAction(open_action_);
  bar->addAction(save_action_);
  bar->addSeparator();
  bar->addAction(add_folder_action_);
  bar->addAction(filter_action_);
  bar->addSeparator();
  bar->addAction(start_action_);
  bar->addAction(pause_action_);
  bar->addSeparator();
  bar->addAction(auto_check_action_);
  bar->addAction(quick_check_action_);
  bar->addSeparator();
  // A separate action, because the shared one's caption ends in dots. It is tied to
  // options_action_ in the same way as the copied menu entries.
  QAction* options = bar->addAction(options_action_->icon(), QStringLiteral("Options"));
  options->setToolTip(QStringLiteral("Options"));
  connect(options_action_, &QAction::enabledChanged, options, &QAction::setEnabled);
  connect(options, &QAction::triggered, options_action_, &QAction::trigger);
  // Runs after the last action has been added, since only then do all the buttons exist. The
  // caption becomes the name that screen readers announce.
  for (QAction* action : bar->actions())
    if (QWidget* button = bar->widgetForAction(action))
      button->setAccessibleName(action->text());
}

QWidget* MainWindow::BuildLeftArea() {
  left_area_ = new QWidget(this);
  auto* layout = new QVBoxLayout(left_area_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  title_panel_ = new QLabel(QStringLiteral("Duplicates"), left_area_);
  QFont bold = title_panel_->font();
  bold.setBold(true);
  title_panel_->setFont(bold);
  title_panel_->setContentsMargins(6, 3, 6, 3);
  title_panel_->setAccessibleName(QStringLiteral("Duplicates"));
  layout->addWidget(title_panel_);

  grid_ = new QTableView(left_area_);
  grid_->setObjectName(QStringLiteral("DupGrid"));
  grid_->setAccessibleName(QStringLiteral("Duplicates"));
  grid_->setModel(results_model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setSortingEnabled(true);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  // Section -1 means that no column is sorted and no arrow is shown. StartScan reads this section
  // later and asks for no particular order while it lies below the name column.
  grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Derived from the font, so rows keep their text readable with large fonts: a font 16 pixels
  // high gives rows of 22.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->setWordWrap(false);
  // The view does not take ownership of a column delegate. The grid is passed as its parent so
  // that the delegate lives as long as the grid and is deleted with it.
  grid_->setItemDelegateForColumn(ResultsModel::kSimilarityColumn, new SimilarityDelegate(grid_));
  // Default widths; the dates get what their text needs in the font in use.
  const int date = grid_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00 00:00:00")) + 14;
  // One width per column in the model's column order, with the three dates sharing the measured
  // width. The loop below reads ResultsModel::kColumnCount entries, so a new column needs an entry
  // here too. A stored layout is loaded later, over these defaults.
  const int widths[] = {28, 150, 190, 72, date, date, date, 74, 52};
  for (int c = 0; c < ResultsModel::kColumnCount; ++c)
    grid_->setColumnWidth(c, widths[c]);
  connect(grid_, &QTableView::doubleClicked, this, [](const QModelIndex&) {
    // The preview window comes with the preview.
  });

  auto* vertical = new PanelSplitter(Qt::Vertical, 10, left_area_);
  vertical->addWidget(grid_);
  auto* bottom = new QWidget(vertical);
  auto* bottom_layout = new QHBoxLayout(bottom);
  bottom_layout->setContentsMargins(0, 4, 0, 0);
  auto* marking_box = new QGroupBox(QStringLiteral(" Autocheck && Delete / Move or Copy "), bottom);
  marking_box->setMinimumWidth(337);
  // A group box title needs "&&" to show one ampersand, since a single one marks a shortcut
  // letter. The accessible name is plain text and takes a single one.
  marking_box->setAccessibleName(QStringLiteral("Autocheck & Delete / Move or Copy"));
  auto* preview_box = new QGroupBox(QStringLiteral(" Preview "), bottom);
  preview_box->setAccessibleName(QStringLiteral("Preview"));
  bottom_layout->addWidget(marking_box);
  bottom_layout->addWidget(preview_box, 1);
  bottom->setMinimumHeight(120);
  vertical->addWidget(bottom);
  vertical->setStretchFactor(0, 1);
  vertical->setCollapsible(0, false);
  vertical->setSizes({400, 220});
  // As with the main splitter, the last argument follows the window: 677 - 300 = 377 at the
  // initial height.
  vertical->SetSizeRule([this](int height, int proposed) {
    return AcceptPanelSize(height, proposed, 220, this->height() - 300);
  });
  layout->addWidget(vertical, 1);
  return left_area_;
}

QWidget* MainWindow::BuildRightPanel() {
  auto* splitter = new PanelSplitter(Qt::Vertical, 10, this);
  splitter->setMinimumWidth(240);

  folders_panel_ = new QWidget(splitter);
  auto* folders_layout = new QVBoxLayout(folders_panel_);
  folders_layout->setContentsMargins(4, 0, 0, 0);
  auto* folders_title = new QLabel(QStringLiteral("Folders"), folders_panel_);
  QFont bold = folders_title->font();
  bold.setBold(true);
  folders_title->setFont(bold);
  folders_layout->addWidget(folders_title);
  folder_grid_ = new QTableView(folders_panel_);
  folder_grid_->setObjectName(QStringLiteral("FoldersGrid"));
  folder_grid_->setAccessibleName(QStringLiteral("Folders"));
  folder_grid_->setModel(folder_model_);
  folder_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  folder_grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  folder_grid_->setShowGrid(false);
  folder_grid_->verticalHeader()->hide();
  folder_grid_->horizontalHeader()->setSectionsMovable(false);
  folder_grid_->horizontalHeader()->setSectionResizeMode(FolderListModel::kExcludeColumn, QHeaderView::Fixed);
  folder_grid_->horizontalHeader()->setSectionResizeMode(FolderListModel::kNoSelfScanColumn, QHeaderView::Fixed);
  // The two check columns stay at 32 pixels, and the last column takes whatever width is left.
  folder_grid_->horizontalHeader()->setStretchLastSection(true);
  folder_grid_->setColumnWidth(FolderListModel::kExcludeColumn, 32);
  folder_grid_->setColumnWidth(FolderListModel::kNoSelfScanColumn, 32);
  folder_grid_->setWordWrap(false);
  folders_layout->addWidget(folder_grid_, 1);
  auto* buttons = new QHBoxLayout;
  add_folder_button_ = new QPushButton(ThemeIcon("folder-new", "add-folder.svg"), QStringLiteral("Add Folder"), folders_panel_);
  add_folder_button_->setToolTip(QStringLiteral("Add Folder"));
  connect(add_folder_button_, &QPushButton::clicked, this, &MainWindow::AddFolderFromPicker);
  remove_folder_button_ = new QPushButton(ThemeIcon("list-remove", "remove-folder.svg"), QStringLiteral("Remove Folder"), folders_panel_);
  remove_folder_button_->setToolTip(QStringLiteral("Remove Folder"));
  connect(remove_folder_button_, &QPushButton::clicked, this, &MainWindow::RemoveSelectedFolders);
  buttons->addWidget(add_folder_button_);
  buttons->addWidget(remove_folder_button_);
  folders_layout->addLayout(buttons);
  recurse_box_ = new QCheckBox(QStringLiteral("Scan subfolders"), folders_panel_);
  // The boxes in this panel follow one pattern: the handler puts the new value into the settings
  // and saves at once, so there is no separate step to apply them. LoadSettingsIntoControls blocks
  // these signals while it fills in the boxes.
  connect(recurse_box_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.scan.recurse = on;
    SaveSettingsNow();
  });
  folders_layout->addWidget(recurse_box_);

  auto* scan_panel = new QWidget(splitter);
  auto* scan_layout = new QVBoxLayout(scan_panel);
  scan_layout->setContentsMargins(4, 4, 0, 4);
  auto* scan_title = new QLabel(QStringLiteral("Scan"), scan_panel);
  scan_title->setFont(bold);
  scan_layout->addWidget(scan_title);
  auto* form = new QFormLayout;
  method_box_ = new QComboBox(scan_panel);
  // The order of the entries is fixed by CompareMethod: MethodChanged casts the index to it, and
  // LoadSettingsIntoControls casts back. An entry added or moved here needs the same change in the
  // enumeration.
  method_box_->addItems({QStringLiteral("100% Equal Files (faster)"), QStringLiteral("Similar Files (slower)"),
                         QStringLiteral("Similar File Names"), QStringLiteral("File Size (equal file sizes)")});
  method_box_->setAccessibleName(QStringLiteral("Method:"));
  auto* method_label = new QLabel(QStringLiteral("&Method:"), scan_panel);
  method_label->setBuddy(method_box_);
  form->addRow(method_label, method_box_);
  similarity_box_ = new QDoubleSpinBox(scan_panel);
  // The spin box clamps what it is given, so a stored similarity below 30 is shown as 30.0.
  similarity_box_->setRange(30.0, 100.0);
  similarity_box_->setSingleStep(0.1);
  similarity_box_->setDecimals(1);
  similarity_box_->setAccessibleName(QStringLiteral("Similarity:"));
  auto* similarity_row = new QHBoxLayout;
  similarity_row->addWidget(similarity_box_);
  auto* similarity_unit = new QLabel(QStringLiteral("% (or above)"), scan_panel);
  similarity_row->addWidget(similarity_unit);
  auto* similarity_label = new QLabel(QStringLiteral("&Similarity:"), scan_panel);
  similarity_label->setBuddy(similarity_box_);
  form->addRow(similarity_label, similarity_row);
  auto* note = new QLabel(QStringLiteral("Note: Lower % causes slower scan"), scan_panel);
  form->addRow(note);
  after_scan_box_ = new QComboBox(scan_panel);
  // These entries must keep the order of AfterScan, because the handler below casts the index
  // straight to it.
  after_scan_box_->addItems({QStringLiteral("Display Results"), QStringLiteral("Save project and display results"),
                             QStringLiteral("Save project and close application"),
                             QStringLiteral("Save project and Logoff Computer"),
                             QStringLiteral("Save project and Stand-by Computer"),
                             QStringLiteral("Save project and Hibernate Computer"),
                             QStringLiteral("Save project and Shutdown Computer")});
  after_scan_box_->setAccessibleName(QStringLiteral("After scan:"));
  auto* after_label = new QLabel(QStringLiteral("&After scan:"), scan_panel);
  after_label->setBuddy(after_scan_box_);
  form->addRow(after_label, after_scan_box_);
  scan_layout->addLayout(form);
  same_ext_box_ = new QCheckBox(QStringLiteral("Compare only files with same extensions"), scan_panel);
  ignore_ext_box_ = new QCheckBox(QStringLiteral("Do not compare file extensions"), scan_panel);
  scan_layout->addWidget(same_ext_box_);
  scan_layout->addWidget(ignore_ext_box_);
  scan_layout->addStretch(1);
  scan_button_ = new QToolButton(scan_panel);
  // The button takes its caption, icon and enabled state from its default action. StartScan swaps
  // in stop_action_ and ReturnToIdle puts start_action_ back, so one button serves for both.
  scan_button_->setDefaultAction(start_action_);
  scan_button_->setIconSize(QSize(32, 32));
  scan_button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  scan_button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  scan_button_->setMinimumHeight(48);
  scan_button_->setAccessibleName(QStringLiteral("Start Scan"));
  scan_layout->addWidget(scan_button_);
  // The controls that SetScanControlsEnabled switches together. similarity_box_ and
  // ignore_ext_box_ are left out because their state also depends on the method, and scan_button_
  // because it must stay usable as the stop button.
  scan_panel_controls_ = {method_label, method_box_, similarity_label, similarity_unit, note,
                          after_label, after_scan_box_, same_ext_box_, scan_title};

  connect(method_box_, &QComboBox::currentIndexChanged, this, &MainWindow::MethodChanged);
  connect(similarity_box_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    settings_.scan.similarity = static_cast<float>(value);
    SaveSettingsNow();
  });
  connect(same_ext_box_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.scan.same_extension_only = on;
    SaveSettingsNow();
  });
  connect(ignore_ext_box_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.scan.ignore_extensions = on;
    SaveSettingsNow();
  });
  connect(after_scan_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    preferences_.after_scan = static_cast<AfterScan>(index);
    SaveSettingsNow();
  });

  splitter->addWidget(folders_panel_);
  splitter->addWidget(scan_panel);
  splitter->setStretchFactor(0, 1);
  splitter->setCollapsible(0, false);
  splitter->setCollapsible(1, false);
  splitter->setSizes({340, 260});
  // The "Scan" panel grows only while the folder list keeps a usable height.
  splitter->SetSizeRule([this](int height, int proposed) {
    // The limits are compared with height, not with proposed. At 240 a smaller size is still
    // accepted, at 239 it is refused. A larger size is accepted while the folder panel has at
    // least 250, and an unchanged size is refused.
    return (proposed < height && height >= 240) ||
           (height < proposed && folders_panel_->height() >= 250);
  });
  return splitter;
}

void MainWindow::BuildStatusBar() {
  status_label_ = new QLabel(this);
  status_label_->setAccessibleName(QStringLiteral("Status"));
  statusBar()->addWidget(status_label_, 1);
  auto* progress_panel = new QWidget(this);
  progress_panel->setFixedWidth(380);
  auto* layout = new QHBoxLayout(progress_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Progress:"), progress_panel));
  progress_bar_ = new QProgressBar(progress_panel);
  progress_bar_->setAccessibleName(QStringLiteral("Progress:"));
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  progress_bar_->setTextVisible(false);
  progress_bar_->setMaximumHeight(14);
  layout->addWidget(progress_bar_, 1);
  // A permanent widget sits at the right and stays visible while the bar shows a temporary
  // message, such as an action's status tip. status_label_, added with addWidget, can be covered
  // by one.
  statusBar()->addPermanentWidget(progress_panel);
}

void MainWindow::LoadSettingsIntoControls() {
  // With the signals blocked, filling in the controls does not run their handlers, which would
  // write to the store for every value set here. The blockers last until the method returns.
  const QSignalBlocker b1(recurse_box_), b2(method_box_), b3(similarity_box_), b4(after_scan_box_),
      b5(same_ext_box_), b6(ignore_ext_box_);
  recurse_box_->setChecked(settings_.scan.recurse);
  after_scan_box_->setCurrentIndex(static_cast<int>(preferences_.after_scan));
  same_ext_box_->setChecked(settings_.scan.same_extension_only);
  ignore_ext_box_->setChecked(settings_.scan.ignore_extensions);
  similarity_box_->setValue(settings_.scan.similarity);
  method_box_->setCurrentIndex(static_cast<int>(settings_.scan.method));
  filter_action_->setChecked(settings_.scan.filter.enabled);
  ResultsAppearance look = results_model_->Appearance();
  look.user_marks_colored = preferences_.show_user_checked_color;
  look.user_marks_bold = preferences_.show_user_checked_bold;
  look.keep_groups_whole = preferences_.preserve_group_order;
  // The bound is the next whole percent above the similarity, and it is set only while it stays
  // below 100: 85.5 gives 85 + 1 = 86, 98.9 gives 99, but at 99.0 the sum is 100 and the previous
  // bound remains.
  if (settings_.scan.similarity + 1 < 100) look.low_similarity_bound = static_cast<int>(settings_.scan.similarity) + 1;
  results_model_->SetAppearance(look);
  // The combo box's signal is blocked, so MethodChanged is called by hand to bring the dependent
  // controls into line. The flag turns the save at its end into a no-op, as nothing has been
  // changed by the user.
  loading_controls_ = true;
  MethodChanged(method_box_->currentIndex());
  loading_controls_ = false;
}

void MainWindow::MethodChanged(int index) {
  // A combo box reports -1 when it has no current entry, which is not a value of CompareMethod.
  if (index < 0) return;
  settings_.scan.method = static_cast<CompareMethod>(index);
  const bool similar = settings_.scan.method == CompareMethod::SimilarContent ||
                       settings_.scan.method == CompareMethod::SimilarNames;
  similarity_box_->setEnabled(similar && !scanning_);
  // Files with equal content also have equal sizes, so a rule that picks the smaller or bigger one
  // could not tell them apart. The rule falls back to Older and stays there when another method is
  // chosen later.
  if (settings_.scan.method == CompareMethod::EqualContent &&
      (settings_.marking.rule == AutoCheckRule::Smaller ||
       settings_.marking.rule == AutoCheckRule::Bigger))
    settings_.marking.rule = AutoCheckRule::Older;
  const bool names = settings_.scan.method == CompareMethod::SimilarNames;
  ignore_ext_box_->setEnabled(names);
  // After a choice by the user, clearing the box runs its toggled handler, which puts false into
  // the settings and saves them. The save below is then a second one, with the same values.
  if (!names && ignore_ext_box_->isChecked()) ignore_ext_box_->setChecked(false);
  SaveSettingsNow();
}

// Writes both settings objects in one store update. A failure is only reported on stderr: the
// handlers calling this run on every small change, and the values in memory stay in force for this
// run.
void MainWindow::SaveSettingsNow() {
  if (loading_controls_) return;
  if (Status saved = store_.Update([&](StoreData& stored) {
        SaveSettings(settings_, stored);
        SaveStoredSettings(preferences_, stored);
      });
      !saved.Ok())
    std::fprintf(stderr, "quillane: %s\n", saved.Message().c_str());
}

void MainWindow::RestoreWindowPlacement() {
  ApplyPlacement(*this, store_.Read(), kMainFormKey, kMainFormKey, true);
}

void MainWindow::SaveWindowState() {
  const bool maximized = isMaximized();
  // For a maximized window this takes the size it would return to, so that leaving the maximized
  // state after the next start does not keep a screen-filling frame.
  const QRect frame = maximized ? normalGeometry() : geometry();
  QHeaderView* header = grid_->horizontalHeader();
  // Grid layout, placement and settings go into one update, so one call to the store covers
  // everything saved on closing.
  Status saved = store_.Update([&](StoreData& stored) {
    SaveGridLayout(stored, *header, ResultsModel::kColumnCount);
    SavePlacement(stored, kMainFormKey, kMainFormKey, frame, maximized);
    SaveSettings(settings_, stored);
    SaveStoredSettings(preferences_, stored);
  });
  if (!saved.Ok()) std::fprintf(stderr, "quillane: %s\n", saved.Message().c_str());
}

void MainWindow::SetCaption(bool modified) {
  project_.is_modified = modified;
  const QString name = QFileInfo(FromBytes(project_.file_name)).fileName();
  // Both values go into one arg call, which replaces the markers in a single pass. With two
  // chained calls, a file name containing "%2" would be taken for a marker. A project without a
  // file shows "[]".
  setWindowTitle(title_ + QStringLiteral(" - [%1]%2").arg(name, modified ? QStringLiteral(" *") : QString()));
}

// Reads the label itself, so the caller gets what is on the screen now, including texts set by
// ProgressTick.
QString MainWindow::StatusText() const {
  return status_label_->text();
}

QString MainWindow::TitlePanelText() const {
  return title_panel_->text();
}

// Despite its name this writes to the panel above the grid; status_label_ is not touched. The
// totals come from the session's result, so the result must be complete and marked before the
// call.
void MainWindow::UpdateStatusLine() {
  Totals totals = session_.Result().GetTotals();
  title_panel_->setText(
      QStringLiteral("Check the files to be moved/deleted: %1 files checked (%2) / Duplicated files: %3 (%4)")
          .arg(totals.marked_count)
          .arg(QString::fromStdString(FormatByteSize(totals.marked_size)))
          .arg(totals.total_count)
          .arg(QString::fromStdString(FormatByteSize(totals.total_size))));
}

// Entries that are not existing directories are skipped without a message. The others are made
// absolute, so a relative "photos" is taken from the current directory. The row of the last one
// added is then selected; if none was usable, last stays -1 and the selection does not change.
void MainWindow::AddFolders(const std::vector<std::string>& paths) {
  int last = -1;
  for (const std::string& path : paths) {
    // Paths are kept as bytes in the system's file name encoding. decodeName and encodeName
    // convert them in both directions, so they must be used as a pair.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    QFileInfo info(shown);
    if (!info.isDir()) continue;
    last = folder_model_->AddFolder(QFile::encodeName(info.absoluteFilePath()).toStdString());
  }
  if (last >= 0) {
    folder_grid_->selectRow(last);
    folder_grid_->scrollTo(folder_model_->index(last, FolderListModel::kPathColumn));
  }
}

void MainWindow::AddFolderFromPicker() {
  QString start;
  // The start folder is chosen by overwriting: first the last folder in the list, then the folder
  // picked last time if it still exists. The home directory is used when both leave the text
  // empty.
  if (folder_model_->rowCount() > 0) start = FromBytes(folder_model_->Folders().back().path);
  if (QFileInfo(FromBytes(preferences_.last_folder)).isDir())
    start = FromBytes(preferences_.last_folder);
  FolderPicker picker(prompter_, store_, this);
  picker.SetInitialFolder(start.isEmpty() ? QDir::homePath() : start);
  if (picker.exec() != QDialog::Accepted) return;
  std::vector<std::string> paths;
  for (const QString& path : picker.Result())
    paths.push_back(QFile::encodeName(path).toStdString());
  AddFolders(paths);
  if (!paths.empty()) {
    // Remembers the last picked path, which becomes the next start folder. It is saved here, as no
    // control's handler covers this preference.
    preferences_.last_folder = paths.back();
    SaveSettingsNow();
  }
}

void MainWindow::RemoveSelectedFolders() {
  // The row numbers are collected before anything is removed, because removing rows changes the
  // selection the loop runs over.
  std::vector<int> rows;
  for (const QModelIndex& index : folder_grid_->selectionModel()->selectedRows())
    rows.push_back(index.row());
  const int select = folder_model_->RemoveRows(rows);
  if (select >= 0) folder_grid_->selectRow(select);
}

void MainWindow::NewProject() {
  // The grid lets go of the result first, because it shows the very object that session_ resets
  // two lines below.
  results_model_->SetResult(nullptr);
  folder_model_->SetFolders({});
  session_.Result().Reset(false);
  // A fresh Project also drops the file name, so that SetCaption shows the empty brackets of an
  // unnamed project.
  project_ = Project();
  title_panel_->setText(QStringLiteral("Duplicates"));
  SetCaption(true);
  AddFolderFromPicker();
}

void MainWindow::SetScanControlsEnabled(bool e) {
  start_action_->setEnabled(e);
  for (QAction* action : {add_folder_action_, filter_action_, pause_action_, auto_check_action_,
                          quick_check_action_, new_action_, open_action_, save_action_,
                          save_as_action_, options_action_, export_action_})
    action->setEnabled(e && !action->property("later").toBool());
  file_menu_->setEnabled(e);
  help_menu_->setEnabled(e);
  left_area_->setEnabled(e);
  folders_panel_->setEnabled(e);
  for (QWidget* control : scan_panel_controls_)
    control->setEnabled(e);
  const bool similar = settings_.scan.method == CompareMethod::SimilarContent ||
                       settings_.scan.method == CompareMethod::SimilarNames;
  similarity_box_->setEnabled(e && similar);
  stop_action_->setEnabled(!e);
  // Replaces the value the loop above gave to pause_action_: pausing makes sense only during a
  // scan, like stopping.
  pause_action_->setEnabled(!e);
  ignore_ext_box_->setEnabled(settings_.scan.method == CompareMethod::SimilarNames);
}

void MainWindow::StartScan() {
  // All checks and questions come before scanning_ is set. A return from any of them leaves the
  // window idle and the present results in the grid.
  if (scanning_) return;
  if (folder_model_->rowCount() == 0) {
    prompter_.Error(QStringLiteral("Please add at least one folder to scan"), this);
    return;
  }
  if (results_model_->rowCount() > 0 &&
      !prompter_.Confirm(QStringLiteral("Starting a new scan will clear the current results.\n"
                                        "Do you want to continue?"),
                         this))
    return;
  if (Status possible = CheckAfterScanAction(preferences_.after_scan); !possible.Ok()) {
    prompter_.Error(FromBytes(possible.Message()), this);
    return;
  }
  // The choice to silence the notice is saved before the answer is looked at, so it counts even
  // when the user decides not to go on.
  if (preferences_.show_protect_system_notice) {
    bool silenced = false;
    const bool go = prompter_.WarnWithSilence(
        QStringLiteral("If \"Protect system files and folders\" option is activated,\nthen some common "
                       "folders like \"Program Files\" will not be scanned.\n\n\"Protect system files "
                       "and folders\" option is currently %1\n\nDo you still want to continue?")
            .arg(settings_.scan.protect_system ? QStringLiteral("ON") : QStringLiteral("OFF")),
        silenced, this);
    preferences_.show_protect_system_notice = !silenced;
    SaveSettingsNow();
    if (!go) return;
  }
  title_panel_->setText(QStringLiteral("Duplicates"));
  ResultsAppearance look = results_model_->Appearance();
  // Worked out again because the similarity can have changed since LoadSettingsIntoControls set
  // the bound. The rule is the same one.
  if (settings_.scan.similarity + 1 < 100) look.low_similarity_bound = static_cast<int>(settings_.scan.similarity) + 1;
  results_model_->SetAppearance(look);

  scanning_ = true;
  stopping_ = false;
  paused_ = false;
  // Override cursors form a stack. This pushes one; TogglePause pops and pushes it again, and
  // ReturnToIdle empties the stack.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  SetScanControlsEnabled(false);
  // Must come before session_.Start: the worker fills the result the grid may still be showing, so
  // the model has to let go of it first.
  results_model_->SetResult(nullptr);
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  RefreshTaskbar();
  AnimateTray(true);

  ScanRequest request;
  request.folders = folder_model_->Folders();
  request.scan = settings_.scan;
  request.marking = settings_.marking;
  // The marks come after the export, as the window shows them; the export sees the scan alone.
  request.auto_check = false;
  // The order is requested only if a column from the name column on is sorted and groups are to
  // stay whole. Otherwise the request keeps its default order. The cast requires SortColumn to use
  // the model's column numbers.
  const int sorted = grid_->horizontalHeader()->sortIndicatorSection();
  if (sorted >= ResultsModel::kNameColumn && sorted < ResultsModel::kColumnCount &&
      preferences_.preserve_group_order) {
    request.sort_column = static_cast<SortColumn>(sorted);
    request.sort_descending = grid_->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
  }
  if (args_.argument_count >= 2) request.export_list = args_.export_list;
  // The request is moved into the session and must not be read after this line.
  session_.Start(std::move(request), method_override_);

  timer_.start();
  pause_action_->setEnabled(true);
  scan_button_->setDefaultAction(stop_action_);
  scan_button_->setAccessibleName(QStringLiteral("Stop Scan"));
  stop_action_->setEnabled(true);
}

void MainWindow::StopScan() {
  if (!scanning_ || stopping_) return;
  if (!prompter_.Confirm(QStringLiteral("Do you want to stop the current operation?"), this)) return;
  // The question runs its own event loop, so OnScanEnded can be called before the user answers.
  // Going on then would leave stopping_ set with no scan to clear it.
  if (!scanning_ || stopping_) return;  // the scan ended while the question was open
  stop_action_->setEnabled(false);
  pause_action_->setEnabled(false);
  // Set before Cancel, so that OnScanEnded treats the end as an abort. It also keeps ProgressTick
  // from writing over the text below. This method only asks for the stop; OnScanEnded does the
  // rest.
  stopping_ = true;
  session_.Cancel();
  status_label_->setText(QStringLiteral("Aborting..."));
}

// Pausing stops the session and the timer together, so the last texts stay on the screen. Resuming
// does the reverse, and the next tick sets the bar anew. The action is disabled during the switch,
// so it cannot be triggered again halfway.
void MainWindow::TogglePause() {
  if (!scanning_ || stopping_) return;
  pause_action_->setEnabled(false);
  if (!paused_) {
    session_.Pause();
    timer_.stop();
    paused_ = true;
    pause_action_->setText(QStringLiteral("Resume"));
    pause_action_->setIcon(ThemeIcon("media-playback-start", "play.svg"));
    SetBarBusy(false);
    AnimateTray(false);
    QApplication::restoreOverrideCursor();
  } else {
    session_.Resume();
    timer_.start();
    paused_ = false;
    pause_action_->setText(QStringLiteral("Pause"));
    pause_action_->setIcon(ThemeIcon("media-playback-pause", "pause.svg"));
    AnimateTray(true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  pause_action_->setEnabled(true);
}

// A range of 0 to 0 makes the bar show endless movement. Leaving that state resets the bar only if
// it was busy, so a bar with a real value, say 40 of 100, keeps it when the scan is paused.
void MainWindow::SetBarBusy(bool busy) {
  if (busy) {
    progress_bar_->setRange(0, 0);
  } else if (progress_bar_->maximum() == 0) {
    progress_bar_->setRange(0, 100);
    progress_bar_->setValue(0);
  }
}

void MainWindow::RefreshTaskbar() {
  using State = DesktopServices::TaskbarState;
  // The maximum of 0 marks the busy state set by SetBarBusy. In the last branch the value lies
  // above the minimum, so the maximum does too and the divisor is not zero: 250 in a range of 0 to
  // 1000 gives 0.25.
  if (progress_bar_->maximum() == 0)
    desktop_.SetTaskbarProgress(State::Busy, 0);
  else if (progress_bar_->value() <= progress_bar_->minimum())
    desktop_.SetTaskbarProgress(State::None, 0);
  else
    desktop_.SetTaskbarProgress(State::Fraction, double(progress_bar_->value() - progress_bar_->minimum()) /
                                                     (progress_bar_->maximum() - progress_bar_->minimum()));
}

void MainWindow::ProgressTick() {
  // After a stop request the texts are left alone, so "Aborting..." stays visible; only the
  // taskbar is still refreshed.
  if (!stopping_) {
    const ScanProgress p = session_.Progress();
    const ScanProgressView view = DescribeScanProgress(p.phase, p.progress, p.file_count);
    const QString status = QString::fromStdString(view.status);
    auto percent_caption = [&](int percent) {
      setWindowTitle(QStringLiteral("(%1% done) - ").arg(percent) + title_ +
                     QStringLiteral(" - Press ESC to abort"));
      if (tray_ != nullptr) tray_->setToolTip(QStringLiteral("%1% done").arg(percent));
    };
    QString extra = QStringLiteral("Elapsed %1").arg(ElapsedText(p.elapsed));
    switch (p.phase) {
      case ScanPhase::Listing:
        SetBarBusy(true);
        status_label_->setText(status);
        break;
      case ScanPhase::Preprocessing:
        // A range up to a count of 0 would switch the bar to its busy form.
        if (p.file_count <= 0) break;  // the texts stay as they are
        progress_bar_->setRange(0, p.file_count);
        // QProgressBar ignores a value outside its range, so without the clamp a counter that runs
        // past the count would leave the bar standing still.
        progress_bar_->setValue(std::clamp(p.progress, 0, p.file_count));
        status_label_->setText(status);
        percent_caption(view.percent);
        break;
      case ScanPhase::Comparing:
        // In this phase progress is a percentage and no longer a number of files, so the range has
        // to be set back from the file count.
        progress_bar_->setRange(0, 100);
        progress_bar_->setValue(std::clamp(p.progress, 0, 100));
        status_label_->setText(status);
        // The amount read is added only when there is a total to compare it with.
        if (p.bytes_total > 0)
          extra += QStringLiteral(" - %1 of %2 read")
                       .arg(QString::fromStdString(FormatByteSize(static_cast<int64_t>(p.bytes_done))),
                            QString::fromStdString(FormatByteSize(static_cast<int64_t>(p.bytes_total))));
        percent_caption(view.percent);
        break;
      case ScanPhase::Results:
        SetBarBusy(true);
        status_label_->setText(status);
        if (tray_ != nullptr) tray_->setToolTip(QString());
        setWindowTitle(QStringLiteral("(100% done) - ") + title_);
        break;
      case ScanPhase::Done:
        progress_bar_->setRange(0, 100);
        progress_bar_->setValue(100);
        if (tray_ != nullptr) tray_->setToolTip(QStringLiteral("100% done"));
        setWindowTitle(QStringLiteral("(100% done) - ") + title_);
        break;
      default:
        break;
    }
    if (scanning_) statusBar()->setToolTip(extra);
    status_label_->setToolTip(extra);
  }
  RefreshTaskbar();
}

void MainWindow::OnScanEnded() {
  // A call that was already queued when closeEvent stopped the scan arrives here with scanning_
  // false and must do nothing.
  if (!scanning_) return;
  // The call tells that the scan has ended; Wait makes sure that the worker is done before its
  // result is read and changed here.
  session_.Wait();
  pause_action_->setEnabled(false);
  pause_action_->setText(QStringLiteral("Pause"));
  pause_action_->setIcon(ThemeIcon("media-playback-pause", "pause.svg"));
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  desktop_.SetTaskbarProgress(DesktopServices::TaskbarState::None, 0);
  const bool aborted = stopping_;
  if (!aborted) {
    // Shows the final phase once more, since up to 250 ms can have passed since the last timer
    // tick.
    ProgressTick();
    const int sorted = grid_->horizontalHeader()->sortIndicatorSection();
    // The marks are about to be set anew by AutoCheckAll, so an order by the check column would
    // not hold. The arrow moves to the name column and keeps its direction.
    if (sorted == ResultsModel::kCheckColumn)
      grid_->horizontalHeader()->setSortIndicator(ResultsModel::kNameColumn,
                                                  grid_->horizontalHeader()->sortIndicatorOrder());
  }
  // Ordering, the export the command line asked for, and groups left with one file.
  if (Status exported = session_.Finish().exported; !exported.Ok()) {
    std::fprintf(stderr, "quillane: %s\n", exported.Message().c_str());
    // A run that quits by itself may have nobody at the screen, and a dialog would keep it from
    // ending. Its only report is the line on stderr.
    if (!args_.quit_after_scan) prompter_.Error(FromBytes(exported.Message()), this);
  }
  if (args_.quit_after_scan && args_.argument_count >= 2) quit_requested_ = true;
  if (!args_.quit_after_scan) {
    // The window may be in the tray. It is brought back before the summary, which uses it as its
    // parent.
    if (isHidden()) RestoreFromTray();
    timer_.stop();
    if (!aborted) {
      status_label_->setText(QStringLiteral("Preparing results... Please wait..."));
      ScanResult& result = session_.Result();
      // Marking comes first, then dropping the groups with one file, and only then does the model
      // get the result, so the grid shows the final groups. The totals are read last for the same
      // reason.
      AutoCheckAll(result, settings_.marking);
      if (settings_.marking.drop_single_file_groups) DropSingleFileGroups(result);
      results_model_->SetResult(&result);
      UpdateStatusLine();
      status_label_->setText(QStringLiteral("Scan finished."));
      // Saving the project and the countdown of the other after-scan choices come with the
      // after-scan actions.
      if (preferences_.after_scan == AfterScan::DisplayResults ||
          preferences_.after_scan == AfterScan::SaveAndDisplay)
        ShowSummary();
    } else {
      status_label_->setText(QStringLiteral("Aborted by user."));
    }
  }
  ReturnToIdle();
  // Queued, so the window closes only after this method has returned. By then ReturnToIdle has
  // cleared scanning_, and closeEvent asks no question.
  if (quit_requested_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::ShowSummary() {
  const ScanResult& result = session_.Result();
  QString text = QStringLiteral("Scan finished.\n\n%1 duplicate groups found.\n%2 duplicate files found.\n")
                     .arg(result.groups.size())
                     .arg(result.GroupedFileCount());
  const FolderWalker& walker = session_.Walker();
  // The list of skipped folders is written only if there is something in it. If writing fails, the
  // error takes the place of the summary, which would otherwise point to a list that was not
  // written.
  if (!walker.skipped_system_folders.empty() || !walker.skipped_filter_folders.empty()) {
    const std::string path = SkippedFoldersFilePath(env_);
    bool wrote = false;
    if (Status status = WriteSkippedFolders(walker, env_, path, wrote); !status.Ok()) {
      prompter_.Error(FromBytes(status.Message()), this);
      return;
    }
    text += QStringLiteral(
                "\nWARNING: Files from some folders were not scanned, because \"Protect system files "
                "and folders\" option or Filter is activated.\nThe following file contains the "
                "skipped folders list: ") +
            FromBytes(path);
  }
  prompter_.ScanSummary(text, this);
}

void MainWindow::ReturnToIdle() {
  timer_.stop();
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  RefreshTaskbar();
  // Empties the whole stack, because the number of override cursors varies: a running scan has
  // one, a paused scan none.
  while (QApplication::overrideCursor() != nullptr)
    QApplication::restoreOverrideCursor();
  // Puts the project caption back in place of the percentage that ProgressTick wrote into the
  // window title.
  SetCaption(true);
  if (tray_ != nullptr) tray_->setToolTip(QString::fromLatin1(kProductName));
  AnimateTray(false);
  scanning_ = false;
  paused_ = false;
  SetScanControlsEnabled(true);
  if (isVisible()) {
    grid_->setFocus();
    // Selects the topmost row in view. rowAt gives -1 when no row is there, and row 0 is taken
    // instead.
    if (results_model_->rowCount() > 0) grid_->selectRow(grid_->rowAt(0) < 0 ? 0 : grid_->rowAt(0));
  }
  scan_button_->setDefaultAction(start_action_);
  scan_button_->setAccessibleName(QStringLiteral("Start Scan"));
  stopping_ = false;
  // Emitted last, when all flags and controls are idle again, so a receiver can start the next
  // scan directly.
  emit ScanFinished();
}

void MainWindow::RunCommandLine() {
  AddFolders(args_.folders);
  // The folders must be in the list first, as StartScan refuses an empty one. The start is queued
  // so that its questions open from the event loop, after the caller has returned.
  if (args_.scan_at_start) QMetaObject::invokeMethod(this, &MainWindow::StartScan, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (scanning_) {
    if (!prompter_.Confirm(QStringLiteral("Do you want to stop the current operation?"), this)) {
      event->ignore();
      return;
    }
    // Keeps the end of the scan from being posted while Wait blocks this thread. An end posted
    // earlier is caught by the test of scanning_ in OnScanEnded, so the cleanup below takes its
    // place.
    end_detached_->store(true);
    session_.Cancel();
    session_.Wait();
    timer_.stop();
    status_label_->setText(QStringLiteral("Aborted by user..."));
    progress_bar_->setValue(0);
    scanning_ = false;
    stopping_ = false;
    while (QApplication::overrideCursor() != nullptr)
      QApplication::restoreOverrideCursor();
    SetScanControlsEnabled(true);
  }
  SaveWindowState();
  if (tray_ != nullptr) tray_->hide();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts a drag with any URLs; which of them are usable folders is settled on the drop, where
  // AddFolders skips what is not a directory.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  AddFolders(FolderListModel::DroppedFolders(event->mimeData()->urls()));
  event->acceptProposedAction();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() &&
      preferences_.minimize_to_tray && tray_ != nullptr)
    QMetaObject::invokeMethod(this, &MainWindow::HideToTray, Qt::QueuedConnection);
}

void MainWindow::HideToTray() {
  if (tray_ == nullptr) return;
  // The icon has to be visible before showMessage, which does nothing for a hidden icon. It also
  // has to be there before the window disappears, as it is the way back.
  tray_->show();
  tray_->showMessage(QString::fromLatin1(kProductName),
                     QString::fromLatin1(kProductName) +
                         QStringLiteral(" is still running\nClick on its icon in the system tray to restore."),
                     QSystemTrayIcon::Information);
  hide();
}

void MainWindow::RestoreFromTray() {
  showNormal();
  if (tray_ != nullptr) tray_->hide();
  raise();
  activateWindow();
}

void MainWindow::AnimateTray(bool on) {
  if (tray_ == nullptr) return;
  if (on) {
    tray_timer_.start();
  } else {
    tray_timer_.stop();
    // Puts the normal icon back, or the tray would keep the frame at which the animation stopped.
    tray_->setIcon(windowIcon());
  }
}

// Receives the events of all objects in the application, so everything but key presses is passed
// on first. Returning true takes the key away from the control; handing it to the base class lets
// it through.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Dialogs are windows of their own, so keys typed there pass through untouched: Esc in an open
  // question closes that question and does not ask to stop the scan.
  if (widget == nullptr || widget->window() != this) return QMainWindow::eventFilter(watched, event);
  if (watched == grid_) {
    switch (key->key()) {
      case Qt::Key_Space:
        ToggleSelectedMark();
        return true;
      case Qt::Key_Left:
      case Qt::Key_B:
        // Shift and the keypad flag are masked out, so Shift+B still moves to another group. With
        // any other modifier, as in Ctrl+Left, the rest is not zero and the key goes to the grid.
        if (key->modifiers() & ~Qt::KeypadModifier & ~Qt::ShiftModifier) break;
        MoveToGroup(false);
        return true;
      case Qt::Key_Right:
      case Qt::Key_F:
        if (key->modifiers() & ~Qt::KeypadModifier & ~Qt::ShiftModifier) break;
        MoveToGroup(true);
        return true;
      default:
        break;
    }
  }
  if (watched == folder_grid_ && key->key() == Qt::Key_Delete && !scanning_) {
    RemoveSelectedFolders();
    return true;
  }
  // The window's own keys, whichever control has the focus (the application-wide filter sees
  // them first). Esc is taken; U goes on to the control too, as a typed letter.
  if (key->key() == Qt::Key_Escape && scanning_) {
    StopScan();
    return true;
  }
  if (key->key() == Qt::Key_U && key->modifiers() == Qt::NoModifier) {
    const QModelIndex current = grid_->currentIndex();
    if (results_model_->rowCount() > 0 && current.isValid()) results_model_->UncheckGroupAt(current.row());
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ToggleSelectedMark() {
  const QModelIndex current = grid_->currentIndex();
  // Acts on the current row alone, even when several are selected. Without a current cell the row
  // is -1, so the record is tested before it is used.
  FileRecord* record = results_model_->RecordAt(current.row());
  if (record == nullptr) return;
  results_model_->SetChecked(current.row(), !record->Marked());
}

// Works in two steps: leave the group of the current row, then go on until a row is the first of
// its group. With group A in rows 0-2 and B in 3-5, going back from row 4 stops at 2 and then
// moves on to 0; going forward from row 1 reaches 3, which already is a first row. Forward from
// within B ends at the last row, 5.
void MainWindow::MoveToGroup(bool forward) {
  const int rows = results_model_->rowCount();
  int r = grid_->currentIndex().row();
  if (rows == 0 || r < 0) return;
  // Judged by the group's own item list, not by the row above, so it also holds when sorting has
  // mixed the groups. A record without a group counts as a first one.
  auto first_in_group = [&](int row) {
    FileRecord* record = results_model_->RecordAt(row);
    return record->group == nullptr || record->group->items.front() == record;
  };
  if (!forward) {
    if (r == 0) return;
    FileRecord* start = results_model_->RecordAt(r);
    while (r > 0 && results_model_->RecordAt(r)->SameGroup(*start))
      --r;
    while (r > 0 && !first_in_group(r))
      --r;
  } else {
    if (r >= rows - 1) return;
    FileRecord* start = results_model_->RecordAt(r);
    while (r < rows - 1 && results_model_->RecordAt(r)->SameGroup(*start))
      ++r;
    while (r < rows - 1 && !first_in_group(r))
      ++r;
  }
  grid_->selectRow(r);
  grid_->scrollTo(results_model_->index(r, 0));
}

void MainWindow::OpenAddress(const char* address) {
  desktop_.OpenUrl(QUrl(QString::fromLatin1(address)));
}

void MainWindow::ShowAbout() {
  QDialog dialog(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint);
  dialog.setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* box = new QGroupBox(QStringLiteral("About"), &dialog);
  auto* row = new QHBoxLayout(box);
  auto* picture = new QLabel(box);
  picture->setPixmap(windowIcon().pixmap(96, 96));
  row->addWidget(picture);
  auto* text = new QLabel(ProgramTitle() + QStringLiteral("\nFor ") + QSysInfo::prettyProductName() +
                              QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
                              QSysInfo::kernelVersion() + QStringLiteral(", ") +
                              QSysInfo::currentCpuArchitecture() + QLatin1Char(')'),
                          box);
  text->setAlignment(Qt::AlignCenter);
  // Lets the user select the version and system text, for instance to copy it into a message.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(text, 1);
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // The standard Close button has the reject role, so the box emits rejected when it is clicked,
  // not accepted.
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.exec();
}

void MainWindow::ShowManual() {
  auto* window = new QDialog(this);
  // The help window is not modal and show() returns at once, so nobody here is left to delete it;
  // it deletes itself on closing. Each call opens a further window.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Quillane Help"));
  window->resize(720, 640);
  auto* layout = new QVBoxLayout(window);
  auto* browser = new QTextBrowser(window);
  browser->setAccessibleName(QStringLiteral("Help"));
  // Links to the web open in the system's browser; the text browser shows only local content
  // itself.
  browser->setOpenExternalLinks(true);
  QFile manual(QStringLiteral(":/manual.md"));
  if (manual.open(QIODevice::ReadOnly)) browser->setMarkdown(QString::fromUtf8(manual.readAll()));
  layout->addWidget(browser);
  window->show();
}

}  // namespace quillane
