/*
 * Turns keys, clicks and header actions on the results grid into calls on the model, and keeps the
 * columns filling the viewport. Rows travel to the model as row numbers and records are looked up
 * by row when needed, so the view stores no files of its own. SpreadSpareWidth hands spare pixels
 * to two columns and remembers the shares; SaveLayout takes them off again, and a width dragged by
 * the user clears them. Palette and preferences each update their own part of the one appearance
 * that the model holds.
 */
#include "gui/results/ResultsView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "gui/results/GridLayout.h"
#include "gui/results/NameDelegate.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/SimilarityDelegate.h"
#include "gui/settings/Preferences.h"

namespace quillane {

ResultsView::ResultsView(ResultsModel& model, QWidget* parent)
    : QTableView(parent), model_(model), row_menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("DupGrid"));
  setAccessibleName(QStringLiteral("Duplicates"));
  setModel(&model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Tab leaves the grid; the arrows move inside it.
  setTabKeyNavigation(false);
  setSortingEnabled(true);
  setWordWrap(false);
  QHeaderView* header = horizontalHeader();
  header->setSortIndicatorShown(true);
  // Section -1 means no column, so the grid starts unsorted, and SortedBy and SortAgain find
  // nothing until a column is chosen.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSectionsMovable(true);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QHeaderView::customContextMenuRequested, this, &ResultsView::ShowHeaderMenu);
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
    // A width the user chose is the column's own from now on.
    if (spreading_) return;
    // The width on the screen includes the room the grid added. With the share at zero, the next
    // spread or save takes nothing off the width the user chose.
    if (column == ResultsModel::kNameColumn) given_to_name_ = 0;
    if (column == ResultsModel::kFolderColumn) given_to_folder_ = 0;
  });
  // The row numbers are drawn in the name column, as wide as the scan's file count needs.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // A view does not take ownership of its delegates; as children of the view they are deleted with
  // it.
  setItemDelegateForColumn(ResultsModel::kNameColumn, new NameDelegate(this));
  setItemDelegateForColumn(ResultsModel::kSimilarityColumn, new SimilarityDelegate(this));
  connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit OpenRequested(index.row());
  });
  FollowPalette();
}

void ResultsView::LoadLayout(const StoreData& stored, uint32_t column_bits) {
  const QFontMetrics metrics = fontMetrics();
  const int pad = 2 * metrics.averageCharWidth() + 8;
  const int date = metrics.horizontalAdvance(model_.WidestDateText()) + pad;
  auto text = [&](const char* sample) {
    return metrics.horizontalAdvance(QString::fromLatin1(sample)) + pad;
  };
  // The entries stand in the order of ResultsModel::Column; a column added there needs its width
  // at the same place here, or it starts with 0.
  const int widths[ResultsModel::kColumnCount] = {
      28,          metrics.averageCharWidth() * 22, metrics.averageCharWidth() * 28,
      text("1023 bytes"), date, date, date, text("Similarity"), text("Group")};
  for (int c = 0; c < ResultsModel::kColumnCount; ++c)
    setColumnWidth(c, widths[c]);
  LoadGridLayout(stored, *horizontalHeader(), ResultsModel::kColumnCount);
  ApplyColumnVisibility(*horizontalHeader(), column_bits);
  // The widths were just set afresh and hold no added room, so old shares must not be subtracted
  // from them.
  given_to_name_ = given_to_folder_ = 0;
  SpreadSpareWidth();
}

void ResultsView::SaveLayout(StoreData& store) const {
  const QHeaderView* header = horizontalHeader();
  SaveGridLayout(store, *header, ResultsModel::kColumnCount);
  // These two follow SaveGridLayout because the header's sizes include the added room: a name
  // column 300 wide with 100 given is stored as 200. Otherwise the room would return as the
  // column's own width.
  SaveColumnWidth(store, ResultsModel::kNameColumn,
                  header->sectionSize(ResultsModel::kNameColumn) - given_to_name_);
  SaveColumnWidth(store, ResultsModel::kFolderColumn,
                  header->sectionSize(ResultsModel::kFolderColumn) - given_to_folder_);
}

// Works from the columns' own widths each time, so repeated calls do not add up. With own widths
// of 800 in a viewport of 1000, name and folder get 100 each; narrowed to 900, the sections total
// 1000, less the shares 800, and each gets 50. When the columns do not fit, spare is 0 and both
// fall back to their own widths.
void ResultsView::SpreadSpareWidth() {
  if (spreading_) return;
  QHeaderView* header = horizontalHeader();
  int own_total = 0;
  for (int c = 0; c < header->count(); ++c)
    if (!header->isSectionHidden(c)) own_total += header->sectionSize(c);
  const bool name = !header->isSectionHidden(ResultsModel::kNameColumn);
  const bool folder = !header->isSectionHidden(ResultsModel::kFolderColumn);
  // Hidden sections were left out of the sum, so their shares must not be taken off it either.
  own_total -= (name ? given_to_name_ : 0) + (folder ? given_to_folder_ : 0);
  const int spare = std::max(0, viewport()->width() - own_total);
  int to_name = 0, to_folder = 0;
  if (name && folder) {
    to_name = spare / 2;
    // The folder column takes the odd pixel: 101 spare gives 50 and 51.
    to_folder = spare - to_name;
  } else if (name) {
    to_name = spare;
  } else if (folder) {
    to_folder = spare;
  }
  // resizeSection emits sectionResized, whose handler would take this for the user's choice and
  // zero the shares while they are still being used. The flag also stops a nested call.
  spreading_ = true;
  if (name)
    header->resizeSection(ResultsModel::kNameColumn,
                          header->sectionSize(ResultsModel::kNameColumn) - given_to_name_ + to_name);
  if (folder)
    header->resizeSection(ResultsModel::kFolderColumn, header->sectionSize(ResultsModel::kFolderColumn) -
                                                           given_to_folder_ + to_folder);
  given_to_name_ = name ? to_name : 0;
  given_to_folder_ = folder ? to_folder : 0;
  spreading_ = false;
}

void ResultsView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  SpreadSpareWidth();
}

bool ResultsView::viewportEvent(QEvent* event) {
  const bool handled = QTableView::viewportEvent(event);
  // The rows grew past the grid's height and a scroll bar took some of its width.
  if (event->type() == QEvent::Resize) SpreadSpareWidth();
  return handled;
}

void ResultsView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) FollowPalette();
  if (event->type() == QEvent::FontChange)
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void ResultsView::FollowPalette() {
  // Starting from the current appearance keeps the preferences that ApplyPreferences set; that
  // method keeps the colours in the same way.
  ResultsAppearance look = model_.Appearance();
  SetColorsFor(look, palette().color(QPalette::Base), palette().color(QPalette::Text));
  model_.SetAppearance(look);
}

void ResultsView::ApplyPreferences(const Preferences& prefs, float similarity) {
  ResultsAppearance look = model_.Appearance();
  look.user_marks_colored = prefs.show_user_checked_color;
  look.user_marks_bold = prefs.show_user_checked_bold;
  look.keep_groups_whole = prefs.preserve_group_order;
  // The bound is the first whole percent above the threshold's whole part: 95 or 95.5 gives 96.
  // From 99 upwards the bound already held stays.
  if (similarity + 1 < 100) look.low_similarity_bound = static_cast<int>(similarity) + 1;
  model_.SetAppearance(look);
}

std::optional<std::pair<SortColumn, bool>> ResultsView::SortedBy() const {
  const QHeaderView* header = horizontalHeader();
  const int sorted = header->sortIndicatorSection();
  // Leaves out both -1 (unsorted) and the check boxes. The cast below needs SortColumn to number
  // its columns as ResultsModel::Column does.
  if (sorted < ResultsModel::kNameColumn || sorted >= ResultsModel::kColumnCount) return {};
  return std::pair{static_cast<SortColumn>(sorted), header->sortIndicatorOrder() == Qt::DescendingOrder};
}

void ResultsView::SortAgain() {
  const QHeaderView* header = horizontalHeader();
  if (header->sortIndicatorSection() >= 0)
    sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void ResultsView::LeaveCheckOrder() {
  QHeaderView* header = horizontalHeader();
  // Sorting is enabled, so moving the indicator also sorts the rows; the direction is kept.
  if (header->sortIndicatorSection() == ResultsModel::kCheckColumn)
    header->setSortIndicator(ResultsModel::kNameColumn, header->sortIndicatorOrder());
}

void ResultsView::ShowColumns(uint32_t column_bits) {
  ApplyColumnVisibility(*horizontalHeader(), column_bits);
  given_to_name_ = given_to_folder_ = 0;
  SpreadSpareWidth();
}

void ResultsView::ShowHeaderMenu(const QPoint& at) {
  QHeaderView* header = horizontalHeader();
  QMenu menu(this);
  // The check boxes always show; every other column may be hidden.
  for (int c = ResultsModel::kNameColumn; c < ResultsModel::kColumnCount; ++c) {
    QAction* shown = menu.addAction(model_.headerData(c, Qt::Horizontal).toString());
    shown->setCheckable(true);
    // Set before the signal is connected, so that filling the menu does not run the handler.
    shown->setChecked(!header->isSectionHidden(c));
    connect(shown, &QAction::toggled, this, [this, header, c](bool on) {
      header->setSectionHidden(c, !on);
      // Bits are only cleared, for hidden columns: with just the size column (3) hidden the result
      // is 0x7FFFFFF7. Bit 0, the check boxes, always stays set.
      uint32_t bits = 0x7FFFFFFF;
      for (int column = ResultsModel::kNameColumn; column < ResultsModel::kColumnCount; ++column)
        if (header->isSectionHidden(column)) bits &= ~(1u << column);
      given_to_name_ = given_to_folder_ = 0;
      SpreadSpareWidth();
      emit ColumnsShown(bits);
    });
  }
  menu.exec(header->mapToGlobal(at));
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event) {
  if (row_menu_->isEmpty()) return;
  // Every item acts on the current row or the selection: without a current row none does.
  const bool has_row = model_.RecordAt(currentIndex().row()) != nullptr;
  const QList<QAction*> items = row_menu_->actions();
  for (QAction* item : items) item->setEnabled(has_row);
  row_menu_->exec(event->globalPos());
  // The keys of the items work again whatever the menu showed.
  for (QAction* item : items) item->setEnabled(true);
}

void ResultsView::ToggleCurrentMark() {
  const int current = currentIndex().row();
  const FileRecord* record = model_.RecordAt(current);
  if (record == nullptr) return;
  // The current row decides for all: if it is unmarked, a mixed selection ends up wholly marked,
  // rather than each row flipping.
  const bool check = !record->Marked();
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    rows.push_back(index.row());
  // The current row can lie outside the selection, for example after a Ctrl+click took it out; it
  // is added once.
  if (std::find(rows.begin(), rows.end(), current) == rows.end()) rows.push_back(current);
  model_.SetCheckedRows(rows, check);
}

std::vector<FileRecord*> ResultsView::SelectedRecords() const {
  // selectedRows promises no row order, hence the sort.
  QModelIndexList selected = selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<FileRecord*> records;
  records.reserve(static_cast<size_t>(selected.size()));
  for (const QModelIndex& index : selected)
    if (FileRecord* record = model_.RecordAt(index.row())) records.push_back(record);
  return records;
}

void ResultsView::UnmarkCurrentGroup() {
  const QModelIndex current = currentIndex();
  if (model_.rowCount() > 0 && current.isValid()) model_.UncheckGroupAt(current.row());
}

// With groups in rows 0-2, 3-4 and 5-7, going back from row 4 passes row 3, reaches row 2 and
// climbs to 0; going forward from row 4 stops at 5. Back inside the first group ends at row 0,
// forward inside the last one at the last row.
void ResultsView::MoveToGroup(bool forward) {
  const int rows = model_.rowCount();
  int r = currentIndex().row();
  if (rows == 0 || r < 0) return;
  auto first_in_group = [&](int row) {
    const FileRecord* record = model_.RecordAt(row);
    return record->group == nullptr || record->group->items.front() == record;
  };
  const FileRecord* start = model_.RecordAt(r);
  if (!forward) {
    if (r == 0) return;
    while (r > 0 && model_.RecordAt(r)->SameGroup(*start))
      --r;
    while (r > 0 && !first_in_group(r))
      --r;
  } else {
    if (r >= rows - 1) return;
    while (r < rows - 1 && model_.RecordAt(r)->SameGroup(*start))
      ++r;
    // Matters when groups interleave: the next row of another group may not be that group's first
    // file, so the walk goes on until one is.
    while (r < rows - 1 && !first_in_group(r))
      ++r;
  }
  // This also makes r the current row, from which the next jump starts.
  selectRow(r);
  scrollTo(model_.index(r, currentIndex().column()));
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
  // Keys on the keypad carry this modifier and should act like the others.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Space:
      if (modifiers != Qt::NoModifier) break;
      ToggleCurrentMark();
      return;
    case Qt::Key_Left:
    case Qt::Key_B:
      if (!plain) break;
      // Returning here keeps B and F from the base class, which would use letters to search the
      // rows.
      MoveToGroup(false);
      return;
    case Qt::Key_Right:
    case Qt::Key_F:
      if (!plain) break;
      MoveToGroup(true);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (currentIndex().isValid()) emit OpenRequested(currentIndex().row());
      return;
    default:
      break;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace quillane
