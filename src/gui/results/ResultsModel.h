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

// How the grid shows the rows and how it sorts: the window's preferences of that name, and the
// colours of the desktop's palette.
struct ResultsAppearance {
  bool user_marks_colored = true;  // "ShowUserCheckedColor"
  bool user_marks_bold = false;    // "ShowUserCheckedBold"
  bool keep_groups_whole = true;   // "PreserveGroupOrder"
  int low_similarity_bound = 96;   // the similarity bar is red below it
  // The two alternating group colours and the text on them (see ColorsFor).
  QColor group_colors[2] = {QColor(224, 224, 224), QColor(204, 204, 221)};
  QColor text = QColor(Qt::black);
  // The files the scan collected: the row numbers are as wide as this number.
  int collected_files = 0;
};

// The group colours and text colour for a palette: the two light greys of the results on a light
// palette; on a dark one two shades of its own base, with its own text, so that the text and
// the check boxes stay readable.
void SetColorsFor(ResultsAppearance& appearance, const QColor& base, const QColor& text);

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
  // The similarity in whole percent, for the bar's delegate.
  static constexpr int kPercentRole = Qt::UserRole + 2;

  ResultsModel(Env& env, QObject* parent = nullptr);

  // Shows the groups of this result (nothing with nullptr); the result must outlive the model or
  // be replaced first.
  void SetResult(ScanResult* results);
  ScanResult* Result() const { return results_; }

  void SetAppearance(const ResultsAppearance& appearance);
  const ResultsAppearance& Appearance() const { return appearance_; }

  FileRecord* RecordAt(int row) const;
  // The rows of the row's group: first and one past the last.
  std::pair<int, int> GroupRowsAt(int row) const;
  // The row's file gets a user mark, or loses its mark, through the marking commands.
  void SetChecked(int row, bool checked);
  // The same for several rows at once.
  void SetCheckedRows(const std::vector<int>& rows, bool checked);
  // Every file of the row's group loses its mark.
  void UncheckGroupAt(int row);
  // The marks changed through the core's commands: every row shows them again.
  void MarksChanged();
  // Groups or files left the result (groups of one file dropped): their rows go, the others keep
  // their order, and the selection stays on the files it held.
  void Rebuild();
  // The column the rows were last sorted by (drawn a little darker), -1 for none.
  int SortedColumn() const { return sorted_column_; }
  // The widest date text the grid may show, for the date columns' widths.
  QString WidestDateText() const;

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
  // nothing while groups are kept whole. The selection follows its files to their new rows.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 signals:
  // A check box changed a mark.
  void MarkToggled();

 private:
  QVariant Text(const FileRecord& record, int column) const;
  QIcon IconFor(const FileRecord& record) const;
  void FillRows();
  // Points the persistent indexes at the rows their files hold after rows_ was reordered.
  void FollowPersistentIndexes(const QModelIndexList& before,
                               const std::vector<const FileRecord*>& their_files);

  Env& env_;
  ScanResult* results_ = nullptr;
  std::vector<FileRecord*> rows_;
  std::vector<uint32_t> row_groups_;  // the ordinal of each row's group
  ResultsAppearance appearance_;
  int sorted_column_ = -1;
  mutable QHash<QString, QIcon> icons_;  // by lower-case extension, filled when first drawn
};

// The similarity a row shows: 100 for a file without one (the equal methods), else the fraction
// in percent truncated toward zero (a stored 0.95 shows as 94).
int SimilarityPercent(float similarity);

}  // namespace quillane
