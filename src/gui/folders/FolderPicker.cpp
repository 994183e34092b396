/*
 * Lets the user check folders in a lazily loaded tree and returns them as paths.
 * CheckableFolderModel filters a QFileSystemModel down to one column without trash folders and
 * lays the check states of CheckedFolders over it. A toggled box goes through setData into that
 * set, is announced to the rows concerned and updates the OK button. FolderPicker ties the tree to
 * a path box and stores its placement when it closes. PickFolders runs the dialog, adds trailing
 * separators to the result and remembers a folder for the next time.
 */
#include "gui/folders/FolderPicker.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/common/Placement.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/settings/AppSettings.h"

namespace quillane {
namespace {

const char kPlacementKey[] = "BrowseForm";
const char kPlacementName[] = "BrowseForFoldersForm";
// Shared by the tree and by the subfolder lister, which must agree on what exists: otherwise
// splitting a checked folder could check folders the tree does not show.
constexpr QDir::Filters kFolderFilter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden;

// Matches ".Trash" and names such as ".Trash-1000", but not ".Trashes".
bool IsTrashName(const QString& name) {
  return name == QLatin1String(".Trash") || name.startsWith(QLatin1String(".Trash-"));
}

}  // namespace

// The lister handed to checks_ runs later, when a checked folder is split, so it may use
// home_trash_ although that is initialised after it.
CheckableFolderModel::CheckableFolderModel(QObject* parent)
    : QSortFilterProxyModel(parent),
      file_system_(new QFileSystemModel(this)),
      checks_([this](const QString& folder) {
        // The subfolders this tree would show, read now: a checked folder that is split up may
        // never have been opened.
        QStringList subfolders;
        // Reads the disk directly and not the model, whose rows for this folder may not be loaded
        // yet.
        const QDir dir(folder);
        for (const QString& name : dir.entryList(kFolderFilter, QDir::Name)) {
          const QString path = dir.filePath(name);
          if (!IsTrashName(name) && path != home_trash_) subfolders.append(path);
        }
        return subfolders;
      }),
      home_trash_(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Trash")) {
  file_system_->setReadOnly(true);
  file_system_->setFilter(kFolderFilter);
  file_system_->setRootPath(QStringLiteral("/"));
  // Attached last, when home_trash_ is set, because the proxy then starts calling
  // filterAcceptsRow.
  setSourceModel(file_system_);
}

// An index of this model must be mapped to the source first; the file system model cannot read a
// proxy index.
QString CheckableFolderModel::PathOf(const QModelIndex& index) const {
  return file_system_->filePath(mapToSource(index));
}

QModelIndex CheckableFolderModel::IndexOf(const QString& path) const {
  return mapFromSource(file_system_->index(path));
}

// The state is worked out on each read and not stored per row, so a folder that loads late shows
// the right box at once.
QVariant CheckableFolderModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::CheckStateRole && index.column() == 0) return checks_.State(PathOf(index));
  return QSortFilterProxyModel::data(index, role);
}

bool CheckableFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0) return false;
  checks_.Set(PathOf(index), value.toInt() == Qt::Checked);
  // One toggle can change the box of every folder below and of the parents above: checking "/a/b"
  // makes "/a" partly checked. Both directions are therefore announced, after the set has changed.
  AnnounceSubtree(index);
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    emit dataChanged(up, up, {Qt::CheckStateRole});
  emit ChecksChanged();
  return true;
}

// Visits just the rows loaded so far, since rowCount does not fetch more; rows that arrive later
// ask for their state when first drawn.
void CheckableFolderModel::AnnounceSubtree(const QModelIndex& index) {
  emit dataChanged(index, index, {Qt::CheckStateRole});
  for (int row = 0, rows = rowCount(index); row < rows; ++row)
    AnnounceSubtree(this->index(row, 0, index));
}

// Editing and dragging are masked out so that the tree can be used for checking and selecting but
// not for renaming or moving folders.
Qt::ItemFlags CheckableFolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return (QSortFilterProxyModel::flags(index) | Qt::ItemIsUserCheckable) &
         ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
}

// row and parent belong to the source model, so they are used on file_system_ without mapping.
bool CheckableFolderModel::filterAcceptsRow(int row, const QModelIndex& parent) const {
  const QModelIndex index = file_system_->index(row, 0, parent);
  return !IsTrashName(file_system_->fileName(index)) && file_system_->filePath(index) != home_trash_;
}

bool CheckableFolderModel::filterAcceptsColumn(int column, const QModelIndex&) const {
  return column == 0;
}

FolderPicker::FolderPicker(Prompter& prompter, AppSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      prompter_(prompter),
      settings_(settings),
      model_(new CheckableFolderModel(this)),
      tree_(new QTreeView(this)),
      path_box_(new QLineEdit(this)),
      ok_button_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(QStringLiteral("Browse For Folders"));
  setMinimumSize(280, 150);
  resize(458, 441);
  setSizeGripEnabled(true);

  auto* prompt = new QLabel(QStringLiteral("Check the folders you want to add:"), this);
  prompt->setBuddy(tree_);

  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setExpandsOnDoubleClick(false);
  tree_->setAccessibleName(QStringLiteral("Check the folders you want to add:"));
  // Goes through the model's setData, the same way as a click on the box, so all signals follow. A
  // partly checked folder becomes checked.
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model_->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) path_box_->setText(model_->PathOf(current));
          });
  // Folders load in the background; the initial folder is kept in sight while the folders on
  // its way arrive (later loads are the user's own and leave the view alone).
  connect(model_->FileSystem(), &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    // With "/home/u" as the initial folder, loads of "/", "/home" and "/home/u" scroll the view,
    // while a load of "/usr" is ignored. Rows inserted above the folder would otherwise push it
    // out of sight.
    if (initial_.isEmpty() || (loaded != initial_ && !IsInsideFolder(initial_, loaded))) return;
    const QModelIndex index = model_->IndexOf(initial_);
    if (index.isValid()) tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  });

  auto* folder_label = new QLabel(QStringLiteral("Folder:"), this);
  folder_label->setBuddy(path_box_);
  path_box_->setAccessibleName(QStringLiteral("Folder:"));
  path_box_->installEventFilter(this);
  auto* go_to = new QPushButton(QStringLiteral("Go To"), this);
  go_to->setDefault(true);  // Enter anywhere in the picker goes to the typed folder
  connect(go_to, &QPushButton::clicked, this, &FolderPicker::GoTo);

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Push buttons in a dialog are auto-default, so one that has the focus would take Enter away
  // from Go To.
  for (QPushButton* button : {ok_button_, cancel})
    button->setAutoDefault(false);
  connect(ok_button_, &QPushButton::clicked, this, &FolderPicker::AcceptChecked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The button starts enabled and is first reconsidered when a check changes, so a picker opened
  // with a folder selected can be accepted straight away.
  connect(model_, &CheckableFolderModel::ChecksChanged, this,
          [this] { ok_button_->setEnabled(!model_->Checks().Empty()); });

  auto* edit_row = new QHBoxLayout;
  edit_row->addWidget(folder_label);
  edit_row->addWidget(path_box_, 1);
  edit_row->addWidget(go_to);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(tree_, 1);
  layout->addLayout(edit_row);
  layout->addLayout(buttons);

  // Without a stored place the picker opens centred on its owner.
  const StoreData& stored = settings_.Stored();
  if (stored.keys.count(kPlacementKey) != 0)
    ApplyPlacement(*this, stored, kPlacementKey, kPlacementName, false);
}

// A path that is no folder leaves the picker as it was. The path is made absolute and cleaned
// because initial_ is compared as text with the paths the model reports: "/home/u/" becomes
// "/home/u".
void FolderPicker::SetInitialFolder(const QString& path) {
  if (!QFileInfo(path).isDir()) return;
  initial_ = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  SelectFolder(initial_);
}

// Opens the parents but not the folder itself. Making it current also fills the path box through
// currentChanged. A path the tree does not show, such as a trash folder, has no valid index and
// changes nothing.
void FolderPicker::SelectFolder(const QString& path) {
  const QModelIndex index = model_->IndexOf(path);
  if (!index.isValid()) return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    tree_->expand(up);
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Moves the selection without checking anything. Surrounding blanks are dropped, empty text is
// ignored and a relative path is resolved against the current directory.
void FolderPicker::GoTo() {
  const QString text = path_box_->text().trimmed();
  if (text.isEmpty()) return;
  const QFileInfo info(text);
  if (!info.isDir()) {
    prompter_.Error(QStringLiteral("Folder doesn't exist!"), this);
    return;
  }
  SelectFolder(QDir::cleanPath(info.absoluteFilePath()));
}

void FolderPicker::AcceptChecked() {
  QStringList folders = model_->Checks().Checked();
  // With nothing checked, the tree's current folder is taken as the choice.
  if (folders.isEmpty() && tree_->currentIndex().isValid())
    folders.append(model_->PathOf(tree_->currentIndex()));
  if (folders.isEmpty()) {
    prompter_.Error(QStringLiteral("Please check at least one folder that you want to add."), this);
    return;
  }
  // Must be set before accept, which ends exec and lets PickFolders read the result.
  result_ = folders;
  accept();
}

// Accepting and rejecting both end here, so the placement is saved either way. A failed write is
// reported on stderr and does not keep the dialog open.
void FolderPicker::done(int result) {
  const QRect frame = geometry();
  Status saved = settings_.Write([&](StoreData& stored) {
    SavePlacement(stored, kPlacementKey, kPlacementName, frame, false);
  });
  if (!saved.Ok()) std::fprintf(stderr, "quillane: %s\n", saved.Message().c_str());
  QDialog::done(result);
}

bool FolderPicker::eventFilter(QObject* watched, QEvent* event) {
  // Selecting at once would be undone by the mouse press that gave the focus, because the line
  // edit handles it afterwards and sets the cursor. The zero timer waits until that is done.
  if (watched == path_box_ && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, path_box_, &QLineEdit::selectAll);
  return QDialog::eventFilter(watched, event);
}

QStringList PickFolders(Prompter& prompter, AppSettings& settings, const QString& selected,
                        QWidget* parent) {
  QString start = selected;
  const QString last_used = PathText(settings.Prefs().last_folder);
  // The last used folder wins over the caller's selection if it still exists; with neither, the
  // home folder is used.
  if (!last_used.isEmpty() && QFileInfo(last_used).isDir()) start = last_used;
  FolderPicker picker(prompter, settings, parent);
  picker.SetInitialFolder(start.isEmpty() ? QDir::homePath() : start);
  // Cancelling returns an empty list and leaves the remembered folder unchanged.
  if (picker.exec() != QDialog::Accepted) return {};
  QStringList folders;
  for (QString folder : picker.Result()) {
    folder = QDir::toNativeSeparators(folder);
    // "/home/u" becomes "/home/u/", while the root, which already ends in a separator, stays as it
    // is.
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    folders << folder;
  }
  // Remembers the last entry of the list, which is sorted ignoring case, not the folder checked
  // last. Its trailing separator does no harm, since SetInitialFolder cleans the path.
  if (!folders.isEmpty())
    settings.Update([&](AppSettings::Values& v) { v.preferences.last_folder = PathBytes(folders.back()); });
  return folders;
}

}  // namespace quillane
