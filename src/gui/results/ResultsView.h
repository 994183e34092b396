// ResultsView: the results grid. It owns what the grid does with the keyboard and the mouse —
// Space marks, the arrows (and B, F) jump between groups, Enter and a double click ask to open
// the file, the header's menu shows and hides columns — its layout between runs, and its
// colours, which follow the desktop's palette. What a key or a click changes goes through the
// model, which calls the marking commands of the core.
#pragma once

#include <QTableView>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ScanResult.h"

#include "persistence/SettingsStore.h"

class QMenu;

namespace quillane {

class FileRecord;
struct Preferences;
class ResultsModel;

class ResultsView : public QTableView {
  Q_OBJECT

 public:
  ResultsView(ResultsModel& model, QWidget* parent = nullptr);

  ResultsModel& Model() { return model_; }
  // The column widths the font and the locale's date format need; then the stored layout, and
  // the columns the "Columns" setting hides.
  void LoadLayout(const StoreData& stored, uint32_t column_bits);
  // How the rows look as the preferences say; the similarity bar turns red below the
  // threshold the scan uses.
  void ApplyPreferences(const Preferences& prefs, float similarity);
  // The column the grid is sorted by (not the check boxes) and whether downwards; none when
  // unsorted.
  std::optional<std::pair<SortColumn, bool>> SortedBy() const;
  // Sorts the rows again as the header shows.
  void SortAgain();
  // A grid sorted by its check boxes goes over to the names' order (a scan's rule has marked).
  void LeaveCheckOrder();
  // Shows the columns whose bits are set (bit 1 the name ... bit 8 the group).
  void ShowColumns(uint32_t column_bits);
  // The layout as the user left it (the widths without the room the grid gave out itself).
  void SaveLayout(StoreData& store) const;
  // The row's group: moves to the first row of the next or the previous group.
  void MoveToGroup(bool forward);
  // Space: the current row's mark between none and the user's, and every selected row's with it.
  void ToggleCurrentMark();
  // The files of the selected rows, in the grid's order.
  std::vector<FileRecord*> SelectedRecords() const;
  // U: every file of the current row's group loses its mark.
  void UnmarkCurrentGroup();
  // The menu of the rows (filled by the commands that act on them); nothing shows while empty.
  QMenu& RowMenu() { return *row_menu_; }

 signals:
  // Enter or a double click on a row: show that file.
  void OpenRequested(int row);
  // The header's menu showed or hid a column: the bits of the visible columns.
  void ColumnsShown(uint32_t column_bits);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FollowPalette();
  void ShowHeaderMenu(const QPoint& at);
  // The room the columns leave goes to the name and folder columns; it is taken back first
  // when the grid narrows.
  void SpreadSpareWidth();

  ResultsModel& model_;
  QMenu* row_menu_;
  int given_to_name_ = 0;  // width the grid added to the name and folder columns itself
  int given_to_folder_ = 0;
  bool spreading_ = false;
};

}  // namespace quillane
