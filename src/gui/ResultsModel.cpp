/*
 * Presents a scan result as a flat table, one row per grouped file, and turns check box clicks
 * into marks on the records. FillRows flattens the groups into two parallel arrays, one of record
 * pointers and one of group ordinals that pick the row colour; both must stay the same length and
 * in the same order. Views read through data(), which answers from the records themselves, so
 * nothing shown is a stored copy apart from the cached icons. Sorting reorders either the groups
 * in the result or just the rows, depending on the appearance settings.
 */
#include "gui/ResultsModel.h"

#include <QApplication>
#include <QFont>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>
#include <unordered_map>

#include "engine/DateText.h"
#include "engine/NumberText.h"
#include "marking/Marks.h"

namespace quillane {

const QColor ResultsModel::kGroupColors[2] = {QColor(224, 224, 224), QColor(204, 204, 221)};

namespace {

// Mixes a colour into a base with a weight out of 256, channel by channel.
QColor Mix(const QColor& added, const QColor& base, int weight) {
  auto channel = [&](int a, int b) { return (weight * a + (255 - weight) * b) / 256; };
  return QColor(channel(added.red(), base.red()), channel(added.green(), base.green()),
                channel(added.blue(), base.blue()));
}

// Takes the length from the view, so the bytes need no terminating zero.
QString FromBytes(std::string_view text) {
  // Names that are not UTF-8 show with replacement characters; the record keeps the bytes.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Indexed by column number, so the order here must match the column constants.
const char* const kHeaders[ResultsModel::kColumnCount] = {
    "", "File name", "Folder", "File size", "Created", "Modified", "Accessed", "Similarity",
    "Group"};

}  // namespace

int SimilarityPercent(float similarity) {
  if (similarity == 0) return 100;
  return static_cast<int>(static_cast<double>(similarity) * 100.0);
}

ResultsModel::ResultsModel(Env& env, QObject* parent) : QAbstractTableModel(parent), env_(env) {}

// Keeps the pointer without copying or taking ownership, and the rows point at its records. The
// result must therefore stay alive until another one, or nullptr for an empty table, is set here.
void ResultsModel::SetResult(ScanResult* results) {
  beginResetModel();
  results_ = results;
  FillRows();
  endResetModel();
}

// Reads the same result again after its groups or their files have changed. The reset makes views
// drop their indexes and selection.
void ResultsModel::Rebuild() {
  beginResetModel();
  FillRows();
  endResetModel();
}

// Emits no signals itself, so callers must wrap it in a model reset or a layout change.
void ResultsModel::FillRows() {
  rows_.clear();
  row_groups_.clear();
  if (results_ == nullptr) {
    // clear() keeps the capacity, so the memory of a large result is given back separately.
    rows_.shrink_to_fit();
    row_groups_.shrink_to_fit();
    return;
  }
  const size_t count = results_->GroupedFileCount();
  rows_.reserve(count);
  row_groups_.reserve(count);
  uint32_t ordinal = 0;
  for (const auto& group : results_->groups) {
    // An empty group takes no ordinal, so neighbouring groups on screen still alternate in colour.
    // Groups of 2, 0 and 3 files give the ordinals 0, 0, 1, 1, 1.
    if (group->Count() == 0) continue;
    for (FileRecord* record : group->items) {
      rows_.push_back(record);
      row_groups_.push_back(ordinal);
    }
    ++ordinal;
  }
}

// Repaints the rows but does not reorder them; a changed keep_groups_whole counts from the next
// sort.
void ResultsModel::SetAppearance(const ResultsAppearance& appearance) {
  appearance_ = appearance;
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

// Counts capacity rather than size, and only the two row arrays, not the records or icons.
size_t ResultsModel::ReservedBytes() const {
  return rows_.capacity() * sizeof(FileRecord*) + row_groups_.capacity() * sizeof(uint32_t);
}

FileRecord* ResultsModel::RecordAt(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  return rows_[row];
}

int ResultsModel::GroupOrdinalAt(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return -1;
  return static_cast<int>(row_groups_[row]);
}

// Returns a half-open range found by walking both ways while the neighbours share the group. With
// groups of 2 and 3 files in order, row 3 gives {2, 5}. After a sort by single rows a group may be
// scattered, and only the unbroken run around the row is returned. A row outside the table gives
// an empty range.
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
  FileRecord* record = RecordAt(row);
  if (record == nullptr) return;
  bool changed = checked ? CheckSelected({record}) : UncheckSelected({record});
  if (!changed) return;
  // The whole row is announced, since a user mark can also change the colour and font of the other
  // columns.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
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

// For marks changed elsewhere: repaints every row without emitting MarkToggled. The guard matters
// because an empty table has no last row to index.
void ResultsModel::MarksChanged() {
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::Text(const FileRecord& record, int row, int column) const {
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
      // The group's own number, not the ordinal that picks the row colour.
      return record.group != nullptr ? record.group->number : 0;
    default:
      (void)row;
      return {};
  }
}

// Gives sizes and dates as numbers, so that 9 sorts before 10, which their text would not ensure.
QVariant ResultsModel::SortValue(const FileRecord& record, int column) const {
  switch (column) {
    case kCheckColumn:
      return MarkNumber(record.mark);
    case kNameColumn:
    case kFolderColumn:
      return Text(record, 0, column);
    case kSizeColumn:
      return static_cast<qlonglong>(record.size);
    case kCreatedColumn:
    case kModifiedColumn:
    case kAccessedColumn:
      // Relies on the three date columns being adjacent and in the same order as DateKind.
      return static_cast<uint>(record.DateOf(static_cast<DateKind>(column - kCreatedColumn)));
    case kSimilarityColumn:
      return SimilarityPercent(record.similarity);
    case kGroupColumn:
      return record.group != nullptr ? record.group->number : 0;
    default:
      return {};
  }
}

// Looks the icon up once per extension; the first file with an extension decides the icon for all
// later ones.
QIcon ResultsModel::IconFor(const FileRecord& record) const {
  const QString ext = QString::fromStdString(record.Ext());
  auto it = icons_.constFind(ext);
  if (it != icons_.constEnd()) return *it;
  static const QMimeDatabase mime_types;
  // The type by the name alone: the file is not opened.
  QMimeType type = mime_types.mimeTypeForFile(FromBytes(record.Name()), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = QIcon(QStringLiteral(":/icons/file.svg"));
  icons_.insert(ext, icon);
  return icon;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  FileRecord* record = index.isValid() ? RecordAt(index.row()) : nullptr;
  if (record == nullptr) return {};
  const int column = index.column();
  // Colour and bold follow this narrower test, while the check box follows Marked().
  const bool user_mark = record->mark == Mark::ByUser;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (column == kCheckColumn) return {};
      if (role == Qt::ToolTipRole && column != kNameColumn && column != kFolderColumn) return {};
      return Text(*record, index.row(), column);
    case Qt::CheckStateRole:
      if (column != kCheckColumn) return {};
      return record->Marked() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
      if (column != kNameColumn) return {};
      return IconFor(*record);
    case Qt::BackgroundRole: {
      QColor base = kGroupColors[row_groups_[index.row()] % 2];
      // On the grey 224, 224, 224 this gives the faint green 201, 213, 201.
      if (appearance_.user_marks_colored && user_mark) base = Mix(QColor(0, 128, 0), base, 25);
      return base;
    }
    case Qt::ForegroundRole:
      return QColor(Qt::black);  // the group colours are light whatever the desktop's theme
    case Qt::FontRole:
      if (appearance_.user_marks_bold && user_mark && column != kCheckColumn &&
          column != kAccessedColumn) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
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
    case kSortValueRole:
      return SortValue(*record, column);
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
  // Any value other than Checked, a partial check included, clears the mark. The edit counts as
  // handled even if the mark was already so.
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

// With groups kept whole, the result's own groups are reordered and the rows refilled from them.
// Otherwise only the rows move, and the next FillRows brings back the order of the groups.
void ResultsModel::sort(int column, Qt::SortOrder order) {
  if (results_ == nullptr || column < 0 || column >= kColumnCount) return;
  const bool descending = order == Qt::DescendingOrder;
  if (appearance_.keep_groups_whole) {
    // Leaves before the first layout signal, so that no view is left waiting for the second.
    if (column == kCheckColumn) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    results_->SortGroups(static_cast<SortColumn>(column), descending, env_);
    FillRows();
    // Every row may hold another file now: the views forget their persistent indexes' rows.
    const QModelIndexList persistent = persistentIndexList();
    changePersistentIndexList(persistent, QModelIndexList(persistent.size()));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return;
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Sorting moves the records but not the parallel ordinals, so each record's ordinal is
  // remembered by its pointer first.
  std::unordered_map<const FileRecord*, uint32_t> ordinal;
  ordinal.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i)
    ordinal.emplace(rows_[i], row_groups_[i]);
  if (column == kCheckColumn) {
    // Stable, so files with equal marks keep their present order.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const FileRecord* a, const FileRecord* b) {
      return descending ? a->mark > b->mark : a->mark < b->mark;
    });
  } else {
    SortRecords(rows_, static_cast<SortColumn>(column), descending, env_);
  }
  // Puts the arrays back in step: if files of groups 0, 0, 1 now stand first, third and second,
  // the ordinals become 0, 1, 0.
  for (size_t i = 0; i < rows_.size(); ++i)
    row_groups_[i] = ordinal[rows_[i]];
  const QModelIndexList persistent = persistentIndexList();
  // The new list holds only invalid indexes, so a selection is dropped rather than passed to
  // whichever file now has that row.
  changePersistentIndexList(persistent, QModelIndexList(persistent.size()));
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace quillane
