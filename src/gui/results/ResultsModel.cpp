/*
 * Presents the groups of a scan result as a flat table with one row for each file. rows_ holds
 * pointers to the result's records and row_groups_ the group ordinal of the same row, so the two
 * have to change together. SetResult() resets the model, while sort() and Rebuild() rearrange the
 * rows within a layout change and carry the views' persistent indexes along. When files leave the
 * result, Rebuild() has to run before the rows are read again, as their pointers may be stale.
 */
#include "gui/results/ResultsModel.h"

#include <QApplication>
#include <QFont>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>
#include <unordered_map>

#include "gui/common/Icons.h"
#include "engine/DateText.h"
#include "engine/DosDateTime.h"
#include "engine/NumberText.h"
#include "gui/common/Text.h"
#include "marking/Marks.h"

namespace quillane {

namespace {

// Mixes a colour into a base with a weight out of 256, channel by channel.
QColor Mix(const QColor& added, const QColor& base, int weight) {
  // For weights from 0 to 255 the two shares add up to 255, so the result is at most 254 and needs
  // no clamping.
  auto channel = [&](int a, int b) { return (weight * a + (255 - weight) * b) / 256; };
  return QColor(channel(added.red(), base.red()), channel(added.green(), base.green()),
                channel(added.blue(), base.blue()));
}

// Indexed by column number, so the order has to match the model's column constants.
const char* const kHeaders[ResultsModel::kColumnCount] = {
    "", "File name", "Folder", "File size", "Created", "Modified", "Accessed", "Similarity",
    "Group"};

}  // namespace

void SetColorsFor(ResultsAppearance& appearance, const QColor& base, const QColor& text) {
  // A light base gets fixed greys and black text, whatever text colour was passed; a dark one gets
  // two lighter shades of itself.
  if (base.lightness() >= 128) {
    appearance.group_colors[0] = QColor(224, 224, 224);
    appearance.group_colors[1] = QColor(204, 204, 221);
    appearance.text = QColor(Qt::black);
    return;
  }
  appearance.group_colors[0] = base.lighter(130);
  appearance.group_colors[1] = base.lighter(175);
  appearance.text = text;
}

// A stored 0 is shown as 100 percent. Other values are cut, not rounded: 0.999 gives 99, so a near
// match does not show as 100.
int SimilarityPercent(float similarity) {
  if (similarity == 0) return 100;
  return static_cast<int>(static_cast<double>(similarity) * 100.0);
}

ResultsModel::ResultsModel(Env& env, QObject* parent) : QAbstractTableModel(parent), env_(env) {}

// The model keeps the pointer without owning it, so the result has to live until another one, or
// null, is set.
void ResultsModel::SetResult(ScanResult* results) {
  beginResetModel();
  results_ = results;
  FillRows();
  endResetModel();
}

void ResultsModel::FillRows() {
  rows_.clear();
  row_groups_.clear();
  if (results_ == nullptr) {
    // clear() keeps the capacity, so the memory is given back explicitly when there is no result.
    rows_.shrink_to_fit();
    row_groups_.shrink_to_fit();
    return;
  }
  const size_t count = results_->GroupedFileCount();
  rows_.reserve(count);
  row_groups_.reserve(count);
  // Counts only groups that hold files, so that the two row colours keep alternating: groups of 2,
  // 0 and 1 files give the ordinals 0, 0, 1.
  uint32_t ordinal = 0;
  for (const auto& group : results_->groups) {
    if (group->Count() == 0) continue;
    for (FileRecord* record : group->items) {
      rows_.push_back(record);
      row_groups_.push_back(ordinal);
    }
    ++ordinal;
  }
}

// This only repaints. A changed keep_groups_whole has its effect on the row order at the next
// sort().
void ResultsModel::SetAppearance(const ResultsAppearance& appearance) {
  appearance_ = appearance;
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

size_t ResultsModel::ReservedBytes() const {
  return rows_.capacity() * sizeof(FileRecord*) + row_groups_.capacity() * sizeof(uint32_t);
}

FileRecord* ResultsModel::RecordAt(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  return rows_[row];
}

// Returns the first row and the one past the last: with groups A A B B B, row 3 gives {2, 5}. Only
// the unbroken run around the row counts, so when sorting has scattered a group, its other rows
// are not included. A row out of range gives an empty range.
std::pair<int, int> ResultsModel::GroupRowsAt(int row) const {
  FileRecord* record = RecordAt(row);
  if (record == nullptr) return {row, row};
  int first = row, last = row + 1;
  while (first > 0 && rows_[first - 1]->SameGroup(*record))
    --first;
  while (static_cast<size_t>(last) < rows_.size() && rows_[last]->SameGroup(*record))
    ++last;
  return {first, last};
}

void ResultsModel::SetChecked(int row, bool checked) {
  SetCheckedRows({row}, checked);
}

void ResultsModel::SetCheckedRows(const std::vector<int>& rows, bool checked) {
  Selection selection;
  int first = static_cast<int>(rows_.size()), last = -1;
  for (int row : rows) {
    if (FileRecord* record = RecordAt(row)) {
      selection.push_back(record);
      first = std::min(first, row);
      last = std::max(last, row);
    }
  }
  // When the call returns false, neither signal goes out. Otherwise one signal spans the lowest to
  // the highest row given, so rows 7 and 3 repaint 3 to 7.
  if (!(checked ? CheckSelected(selection) : UncheckSelected(selection))) return;
  emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
  emit MarkToggled();
}

void ResultsModel::UncheckGroupAt(int row) {
  auto [first, last] = GroupRowsAt(row);
  if (first == last) return;
  Selection selection(rows_.begin() + first, rows_.begin() + last);
  if (!UncheckSelected(selection)) return;
  emit dataChanged(index(first, 0), index(last - 1, kColumnCount - 1));
  emit MarkToggled();
}

// For marks changed outside the model: repaints the rows without emitting MarkToggled.
void ResultsModel::MarksChanged() {
  if (rows_.empty()) return;
  emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, kColumnCount - 1));
}

void ResultsModel::Rebuild() {
  if (results_ == nullptr) return;
  // Rows are only ever taken away: as many grouped files as rows means none went.
  if (results_->GroupedFileCount() == rows_.size()) {
    MarksChanged();
    return;
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  // Noted before the rows move, because a persistent index knows only its old row. Some of these
  // records may be gone, so the pointers are compared and not followed.
  std::vector<const FileRecord*> their_files;
  their_files.reserve(static_cast<size_t>(persistent.size()));
  for (const QModelIndex& held : persistent)
    their_files.push_back(RecordAt(held.row()));
  // The files still grouped, with their groups' new ordinals; a dropped file's row goes (its
  // record is gone: only its address is compared).
  std::unordered_map<const FileRecord*, uint32_t> ordinal;
  ordinal.reserve(rows_.size());
  uint32_t next = 0;
  for (const auto& group : results_->groups) {
    if (group->Count() == 0) continue;
    for (const FileRecord* record : group->items)
      ordinal.emplace(record, next);
    ++next;
  }
  // Packs the remaining rows to the front in their present order, so the user's sorting survives.
  // kept never passes the row being read, so no unread row is overwritten.
  size_t kept = 0;
  for (FileRecord* record : rows_) {
    const auto found = ordinal.find(record);
    if (found == ordinal.end()) continue;
    rows_[kept] = record;
    row_groups_[kept++] = found->second;
  }
  rows_.resize(kept);
  row_groups_.resize(kept);
  FollowPersistentIndexes(persistent, their_files);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ResultsModel::WidestDateText() const {
  // Two-digit days, months and hours are the widest a date shows.
  return FromBytes(DateTimeText(env_, PackDosDateTime({2028, 12, 28, 20, 58, 58})));
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::Text(const FileRecord& record, int column) const {
  switch (column) {
    case kNameColumn:
      return FromBytes(record.Name());
    case kFolderColumn:
      return FromBytes(record.Folder());
    case kSizeColumn:
      return QString::fromStdString(FormatByteSize(record.size));
    case kCreatedColumn:
      return QString::fromStdString(DateTimeText(env_, record.created));
    case kModifiedColumn:
      return QString::fromStdString(DateTimeText(env_, record.modified));
    case kAccessedColumn:
      return QString::fromStdString(DateTimeText(env_, record.accessed));
    case kSimilarityColumn:
      return SimilarityPercent(record.similarity);
    case kGroupColumn:
      return record.group != nullptr ? record.group->number : 0;
    default:
      return {};
  }
}

QIcon ResultsModel::IconFor(const FileRecord& record) const {
  // Icons are cached by extension, so files that share one also share the icon found for the first
  // of them. The lookup falls from the type's theme icon to its generic one and then to the
  // program's own.
  const QString ext = QString::fromStdString(record.Ext());
  auto it = icons_.constFind(ext);
  if (it != icons_.constEnd()) return *it;
  static const QMimeDatabase mime_types;
  // The type by the name alone: the file is not opened.
  QMimeType type = mime_types.mimeTypeForFile(FromBytes(record.Name()), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = OwnIcon("file");
  icons_.insert(ext, icon);
  return icon;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  FileRecord* record = index.isValid() ? RecordAt(index.row()) : nullptr;
  if (record == nullptr) return {};
  const int column = index.column();
  const bool user_mark = record->mark == Mark::ByUser;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (column == kCheckColumn) return {};
      if (role == Qt::ToolTipRole && column == kSizeColumn && record->shares_blocks)
        return QStringLiteral(
            "Shares its disk blocks with another file of its group: removing it frees nothing.");
      // Apart from the shared-blocks note above, only name and folder have a tooltip.
      if (role == Qt::ToolTipRole && column != kNameColumn && column != kFolderColumn) return {};
      return Text(*record, column);
    case Qt::CheckStateRole:
      if (column != kCheckColumn) return {};
      return record->Marked() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
      if (column != kNameColumn) return {};
      return IconFor(*record);
    case Qt::BackgroundRole: {
      QColor base = appearance_.group_colors[row_groups_[index.row()] % 2];
      // The tints are laid one over the other. A grey of 224 in the sorted column becomes 240 *
      // 224 / 256 = 210; a coloured user mark then turns it into red 188, green 201, blue 188.
      if (column == sorted_column_) base = Mix(QColor(Qt::black), base, 15);
      if (appearance_.user_marks_colored && user_mark) base = Mix(QColor(0, 128, 0), base, 25);
      return base;
    }
    case Qt::ForegroundRole:
      return appearance_.text;
    case Qt::FontRole: {
      // A file on another's blocks shows its size in italics: it frees nothing.
      const bool bold = appearance_.user_marks_bold && user_mark && column != kCheckColumn &&
                        column != kAccessedColumn;
      const bool italic = column == kSizeColumn && record->shares_blocks;
      // Without a font of its own the cell is drawn in the view's font.
      if (!bold && !italic) return {};
      QFont font;
      font.setBold(bold);
      font.setItalic(italic);
      return font;
    }
    case Qt::TextAlignmentRole:
      switch (column) {
        case kNameColumn:
        case kFolderColumn:
          return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case kSizeColumn:
          return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
          return Qt::AlignCenter;
      }
    case kPercentRole:
      return SimilarityPercent(record->similarity);
    default:
      return {};
  }
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kCheckColumn || role != Qt::CheckStateRole)
    return false;
  if (RecordAt(index.row()) == nullptr) return false;
  // Values other than Checked unmark the file. SetChecked() sends the change signals, so none is
  // emitted here.
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == kCheckColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kHeaders[section]);
  if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
  return {};
}

void ResultsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  const int was_sorted = sorted_column_;
  // Set before the early return, so that the column is tinted once rows arrive, though they are
  // not sorted by that.
  sorted_column_ = column;
  if (results_ == nullptr || rows_.empty()) return;
  const bool descending = order == Qt::DescendingOrder;
  if (appearance_.keep_groups_whole && column == kCheckColumn) {
    // Whole groups cannot be ordered by the marks of single files, so the request is dropped and
    // the tint stays on the former column.
    sorted_column_ = was_sorted;
    return;
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The files the views hold on to (the selection, the current row), to find them again.
  const QModelIndexList persistent = persistentIndexList();
  std::vector<const FileRecord*> their_files;
  their_files.reserve(static_cast<size_t>(persistent.size()));
  for (const QModelIndex& held : persistent)
    their_files.push_back(RecordAt(held.row()));

  if (appearance_.keep_groups_whole) {
    // This reorders the groups in the scan result itself; the rows and their ordinals are then
    // built anew from it.
    results_->SortGroups(static_cast<SortColumn>(column), descending, env_);
    FillRows();
  } else {
    // Single rows are about to move, so each file's ordinal is kept by its record and written back
    // afterwards. A file thus keeps its group's colour wherever it lands.
    std::unordered_map<const FileRecord*, uint32_t> ordinal;
    ordinal.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
      ordinal.emplace(rows_[i], row_groups_[i]);
    if (column == kCheckColumn) {
      // Stable, so files with equal marks keep the order of the sort before.
      std::stable_sort(rows_.begin(), rows_.end(), [&](const FileRecord* a, const FileRecord* b) {
        return descending ? a->mark > b->mark : a->mark < b->mark;
      });
    } else {
      SortRecords(rows_, static_cast<SortColumn>(column), descending, env_);
    }
    for (size_t i = 0; i < rows_.size(); ++i)
      row_groups_[i] = ordinal[rows_[i]];
  }
  FollowPersistentIndexes(persistent, their_files);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Entry i of their_files is the file that index i of before stood on. It has to run when the rows
// are in their final order and before layoutChanged is emitted, or the views would read old
// positions.
void ResultsModel::FollowPersistentIndexes(const QModelIndexList& before,
                                           const std::vector<const FileRecord*>& their_files) {
  if (before.isEmpty()) return;
  // One pass over the rows finds the few files held; a file shows in one row only.
  std::unordered_map<const FileRecord*, int> row_of;
  row_of.reserve(their_files.size());
  // Indexes on several columns of one row share a single entry here; -1 stands for a file not
  // found yet.
  for (const FileRecord* record : their_files)
    if (record != nullptr) row_of.emplace(record, -1);
  size_t found = 0;
  // Stops once the held files are found, which spares the rest of a long list.
  for (size_t row = 0; row < rows_.size() && found < row_of.size(); ++row) {
    auto it = row_of.find(rows_[row]);
    if (it == row_of.end() || it->second >= 0) continue;
    it->second = static_cast<int>(row);
    ++found;
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const FileRecord* record = their_files[static_cast<size_t>(i)];
    const int row = record != nullptr ? row_of[record] : -1;
    // A file that has no row any more gets an invalid index, which drops it from the selection.
    after.append(row >= 0 ? index(row, before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
}

}  // namespace quillane
