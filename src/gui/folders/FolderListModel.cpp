/*
 * Holds the folder list and presents it as a table, announcing its changes to the attached views.
 * Rows are added, removed or replaced only between the matching begin and end calls, because a
 * view keeps its own record of rows that would otherwise no longer fit the list. A check box goes
 * through three methods that must agree on the columns: flags() makes it clickable, setData()
 * stores the click and data() reports the stored option.
 */
#include "gui/folders/FolderListModel.h"

#include <QFileInfo>
#include <QIcon>
#include <QUrl>
#include <algorithm>

#include "gui/common/Icons.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "gui/common/Text.h"

namespace quillane {

FolderListModel::FolderListModel(QObject* parent) : QAbstractTableModel(parent) {}

void FolderListModel::SetFolders(FolderList folders) {
  beginResetModel();
  folders_ = std::move(folders);
  endResetModel();
}

// The search for a listed folder comes before beginInsertRows(), since a row announced to the
// views must really be inserted. The given path gets its trailing separator first, so that both
// sides of the comparison have the same form.
int FolderListModel::AddFolder(const std::string& path) {
  const size_t before = folders_.size();
  const std::string listed = WithTrailingSeparator(path);
  for (size_t i = 0; i < before; ++i)
    if (SamePath(folders_[i].path, listed)) return static_cast<int>(i);
  beginInsertRows({}, static_cast<int>(before), static_cast<int>(before));
  int row = quillane::AddFolder(folders_, path, {});
  endInsertRows();
  return row;
}

// Takes row numbers in any order; duplicates are dropped and numbers out of range skipped. Because
// rows go from the highest down, the value left in select comes from the lowest one. Of five rows,
// removing 1 and 3 selects 1; removing 3 and 4 selects 2, as row 3 is the last one by the time it
// goes.
int FolderListModel::RemoveRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  int select = -1;
  // From the last to the first, so that the indexes of the rows still to go hold.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int row = *it;
    if (row < 0 || row >= rowCount()) continue;
    const bool was_last = row == rowCount() - 1;
    beginRemoveRows({}, row, row);
    folders_.erase(folders_.begin() + row);
    endRemoveRows();
    select = was_last ? row - 1 : row;
  }
  return rowCount() == 0 ? -1 : select;
}

// Only the first ".qwpj" path that is a regular file becomes the project. A folder with such a
// name, or a second project file, goes to the folders list, and URLs that are not local are
// dropped.
DroppedItems FolderListModel::Dropped(const QList<QUrl>& urls) {
  DroppedItems items;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (items.project.empty() && path.endsWith(QStringLiteral(".qwpj"), Qt::CaseInsensitive) &&
        QFileInfo(path).isFile())
      items.project = PathBytes(path);
    else
      items.folders.push_back(PathBytes(path));
  }
  return items;
}

// A valid parent means the children of a cell; a table has none, so the answer must be 0.
int FolderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(folders_.size());
}

int FolderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ScanFolder& folder = folders_[index.row()];
  switch (index.column()) {
    case kExcludeColumn:
      if (role == Qt::CheckStateRole)
        return folder.flags.exclude_from_auto_check ? Qt::Checked : Qt::Unchecked;
      break;
    case kNoSelfScanColumn:
      if (role == Qt::CheckStateRole) return folder.flags.no_self_scan ? Qt::Checked : Qt::Unchecked;
      break;
    case kPathColumn:
      if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FromBytes(folder.path);
      break;
    default:
      break;
  }
  return {};
}

bool FolderListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The path column is refused here, so the else branch below can only mean the self-scan column.
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() == kPathColumn) return false;
  FolderFlags& flags = folders_[index.row()].flags;
  const bool on = value.toInt() == Qt::Checked;
  if (index.column() == kExcludeColumn)
    flags.exclude_from_auto_check = on;
  else
    flags.no_self_scan = on;
  // Without this signal the views would go on showing the old check mark.
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags FolderListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() != kPathColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  switch (role) {
    case Qt::DisplayRole:
      // The two option columns have no header text, just an icon, so their meaning reaches the
      // user through the tooltip and the accessible text below.
      return section == kPathColumn ? QStringLiteral(" Folder (Drag&Drop Folders Here)") : QString();
    case Qt::DecorationRole:
      if (section == kExcludeColumn) return OwnIcon("no-check");
      if (section == kNoSelfScanColumn) return OwnIcon("no-self-scan");
      return OwnIcon("folder");
    case Qt::ToolTipRole:
      if (section == kExcludeColumn)
        return QStringLiteral(
            "Exclude from \"Auto-check\"\nItems in this folder will not be marked\nwhen "
            "\"Auto-check\" feature is used.\n\nWith \"Self-scan\" disabled too, the folder is a "
            "reference:\nits files are only compared with files elsewhere\nand never marked.");
      if (section == kNoSelfScanColumn)
        return QStringLiteral(
            "Disable \"Self-scan\"\nDo not compare the items inside this folder with each "
            "other.\nCompare them only with those in other folders.\n\nWith \"Auto-check\" "
            "excluded too, the folder is a reference:\nits files are only compared with files "
            "elsewhere\nand never marked.");
      if (section == kPathColumn) return QStringLiteral("List of folders to be scanned.");
      break;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::AccessibleTextRole:
      if (section == kExcludeColumn) return QStringLiteral("Exclude from Auto-check");
      if (section == kNoSelfScanColumn) return QStringLiteral("Disable Self-scan");
      return QStringLiteral("Folder");
    default:
      break;
  }
  return {};
}

}  // namespace quillane
