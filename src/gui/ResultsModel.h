// ResultsModel: the results grid's table over a scan result. One row per file of every group, group
// after group; every text is computed from the row's record when a view asks for it, so a row costs
// a record pointer and the ordinal of its group and nothing else.
//
// Threads: the window's thread only, and only while no scan runs on the result it shows (a scan
// start empties the model first).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <cstdint>
#include <vector>

#include "engine/ScanResult.h"
#include "platform/Env.h"

namespace quillane {

// How the grid shows the marks and how it sorts: the window's preferences of that name.
struct ResultsAppearance {
  bool user_marks_colored = true;  // "ShowUserCheckedColor"
  bool user_marks_bold = false;    // "ShowUserCheckedBold"
  bool keep_groups_whole = true;   // "PreserveGroupOrder"
  int low_similarity_bound = 96;   // the similarity bar is red below it
};

class ResultsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kCheckColumn,
    kNameColumn,
    kFolderColumn,
    kSizeColumn,
    kCreatedColumn,
    kModifiedColumn,
    kAccessedColumn,
    kSimilarityColumn,
    kGroupColumn,
    kColumnCount
  };
  // The value a column sorts by: the mark, the size, the packed date, the similarity in whole
  // percent or the group number as a number; the name or folder as its text.
  static constexpr int kSortValueRole = Qt::UserRole + 1;
  // The similarity in whole percent, for the bar's delegate.
  static constexpr int kPercentRole = Qt::UserRole + 2;

  static const QColor kGroupColors[2];

  ResultsModel(Env& env, QObject* parent = nullptr);

  // Shows the groups of this result (nothing with nullptr); the result must outlive the model or
  // be replaced first.
  void SetResult(ScanResult* results);
  // Rebuilds the rows after the groups changed.
  void Rebuild();
  ScanResult* Result() const { return results_; }

  void SetAppearance(const ResultsAppearance& appearance);
  const ResultsAppearance& Appearance() const { return appearance_; }

  FileRecord* RecordAt(int row) const;
  // The ordinal of the row's group among the groups shown (0 for the first), -1 without a row.
  int GroupOrdinalAt(int row) const;
  // The rows of the row's group: first and one past the last.
  std::pair<int, int> GroupRowsAt(int row) const;
  // The row's file gets a user mark, or loses its mark, through the marking commands.
  void SetChecked(int row, bool checked);
  // Every file of the row's group loses its mark.
  void UncheckGroupAt(int row);
  // Repaints the marks after a marking command changed them.
  void MarksChanged();

  // The memory the model keeps for each row (for the grid's benchmark).
  static constexpr size_t kBytesPerRow = sizeof(FileRecord*) + sizeof(uint32_t);
  size_t ReservedBytes() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Columns 1-8 order whole groups through the result's own ordering; with groups not kept
  // whole, the rows themselves are ordered and groups interleave. The check-box column orders
  // nothing while groups are kept whole.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 signals:
  // A check box changed a mark.
  void MarkToggled();

 private:
  QVariant Text(const FileRecord& record, int row, int column) const;
  QVariant SortValue(const FileRecord& record, int column) const;
  QIcon IconFor(const FileRecord& record) const;
  void FillRows();

  Env& env_;
  ScanResult* results_ = nullptr;
  std::vector<FileRecord*> rows_;
  std::vector<uint32_t> row_groups_;  // the ordinal of each row's group
  ResultsAppearance appearance_;
  mutable QHash<QString, QIcon> icons_;  // by lower-case extension, filled when first drawn
};

// The similarity a row shows: 100 for a file without one (the equal methods), else the fraction
// in percent truncated toward zero (a stored 0.95 shows as 94).
int SimilarityPercent(float similarity);

}  // namespace quillane
