/*
 * Builds the panel around a folder model it does not own and turns clicks, the Delete key and
 * given paths into calls on that model. Paths from the picker and from outside both pass through
 * AddFolders(), so the same check applies to each. The grid follows the model's own signals; the
 * panel only moves the selection afterwards. The subfolder option lives in the settings, and the
 * check box mirrors it in both directions.
 */
#include "gui/folders/FoldersPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/PathOps.h"
#include "gui/common/Icons.h"
#include "gui/common/Text.h"
#include "gui/folders/FolderListModel.h"
#include "gui/folders/FolderPicker.h"
#include "gui/settings/AppSettings.h"

namespace quillane {

FoldersPanel::FoldersPanel(Env& env, FolderListModel& folders, AppSettings& settings,
                           Prompter& prompter, QWidget* parent)
    : QWidget(parent), env_(env), folders_(folders), settings_(settings), prompter_(prompter) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  auto* title = new QLabel(QStringLiteral("Folders"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("FoldersGrid"));
  grid_->setAccessibleName(QStringLiteral("Folders"));
  grid_->setModel(&folders_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Tab leaves the list for the buttons below it; the arrows move inside it.
  grid_->setTabKeyNavigation(false);
  grid_->setShowGrid(false);
  grid_->verticalHeader()->hide();
  QHeaderView* header = grid_->horizontalHeader();
  header->setSectionsMovable(false);
  header->setSectionResizeMode(FolderListModel::kExcludeColumn, QHeaderView::Fixed);
  header->setSectionResizeMode(FolderListModel::kNoSelfScanColumn, QHeaderView::Fixed);
  header->setStretchLastSection(true);
  grid_->setColumnWidth(FolderListModel::kExcludeColumn, 32);
  grid_->setColumnWidth(FolderListModel::kNoSelfScanColumn, 32);
  grid_->setWordWrap(false);
  layout->addWidget(grid_, 1);
  // The widget context limits the key to the time when the grid itself has the focus, so Delete
  // pressed in another widget removes no folders.
  auto* remove_key = new QShortcut(QKeySequence::Delete, grid_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(remove_key, &QShortcut::activated, this, &FoldersPanel::RemoveSelected);

  auto* buttons = new QHBoxLayout;
  add_button_ = new QPushButton(ThemeIcon("folder-new", "add-folder"),
                                QStringLiteral("Add Folder"), this);
  add_button_->setToolTip(QStringLiteral("Add Folder"));
  connect(add_button_, &QPushButton::clicked, this, &FoldersPanel::AddFromPicker);
  remove_button_ = new QPushButton(ThemeIcon("list-remove", "remove-folder"),
                                   QStringLiteral("Remove Folder"), this);
  remove_button_->setToolTip(QStringLiteral("Remove Folder"));
  connect(remove_button_, &QPushButton::clicked, this, &FoldersPanel::RemoveSelected);
  buttons->addWidget(add_button_);
  buttons->addWidget(remove_button_);
  layout->addLayout(buttons);

  recurse_box_ = new QCheckBox(QStringLiteral("Scan subfolders"), this);
  // Set before toggled is connected, so that showing the stored value does not write it back.
  recurse_box_->setChecked(settings_.Options().scan.recurse);
  connect(recurse_box_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.Update([&](AppSettings::Values& v) { v.options.scan.recurse = on; });
  });
  connect(&settings_, &AppSettings::Changed, this, [this] {
    // setChecked() emits toggled when the state changes, which would call Update() again from
    // inside the handler of a settings change; the blocker prevents that.
    const QSignalBlocker blocker(recurse_box_);
    recurse_box_->setChecked(settings_.Options().scan.recurse);
  });
  layout->addWidget(recurse_box_);
}

// A refused path does not stop the ones after it. The last accepted path decides the selection,
// also when it was listed before, since the model returns the existing row then. If all are
// refused, last stays -1 and the selection is left alone.
std::vector<FoldersPanel::Refused> FoldersPanel::AddFolders(const std::vector<std::string>& paths) {
  std::vector<Refused> refused;
  int last = -1;
  for (const std::string& path : paths) {
    std::string folder;
    if (Status usable = FolderToAdd(env_, path, env_.WorkingFolder(), folder); !usable.Ok()) {
      refused.push_back({path, usable.Message()});
      continue;
    }
    last = folders_.AddFolder(folder);
  }
  if (last >= 0) SelectRow(last);
  return refused;
}

void FoldersPanel::AddFromPicker() {
  // The last listed folder is offered as the place to open at; back() must not be called on an
  // empty list, hence the test below.
  const std::vector<ScanFolder>& listed = folders_.Folders();
  std::vector<std::string> paths;
  for (const QString& path : PickFolders(prompter_, settings_,
                                         listed.empty() ? QString() : PathText(listed.back().path),
                                         window()))
    paths.push_back(PathBytes(path));
  AddFolders(paths);
}

void FoldersPanel::RemoveSelected() {
  std::vector<int> rows;
  // Row numbers are copied out before anything is removed, as the selection and its indexes change
  // with each removed row.
  for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
    rows.push_back(index.row());
  const int select = folders_.RemoveRows(rows);
  // Selecting a neighbour lets the user press Delete again and go on through the list.
  if (select >= 0) grid_->selectRow(select);
}

// The row must exist in the model already. Scrolling to it matters for folders appended below the
// visible part of a long list.
void FoldersPanel::SelectRow(int row) {
  grid_->selectRow(row);
  grid_->scrollTo(folders_.index(row, FolderListModel::kPathColumn));
}

}  // namespace quillane
