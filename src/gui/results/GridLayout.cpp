/*
 * Copies column widths, visibility, order and the sort mark between a header and the settings
 * store. SaveGridLayout() also writes the common key, and LoadGridLayout() leaves the header alone
 * until that key exists. Values are stored by logical column, so moving a column does not change
 * their names.
 */
#include "gui/results/GridLayout.h"

#include <QHeaderView>
#include <string>
#include <vector>

namespace quillane {
namespace {

const std::string kSizes = "Grid\\Columns Sizes";
const std::string kVisible = "Grid\\Visible Columns";
const std::string kPositions = "Grid\\Positions";
const std::string kSorted = "Grid\\Sorted";
const std::string kSortKind = "Grid\\Columns Sort Kind";
const std::string kCommon = "Grid\\Common";

std::string ColumnName(int column) {
  return "Column" + std::to_string(column);
}

}  // namespace

void LoadGridLayout(const StoreData& store, QHeaderView& header, int columns) {
  if (store.keys.find(kCommon) == store.keys.end()) return;  // never saved: the designed layout
  // Positions are applied once all are read. With {2, 0, 1}, column 1 moves to the front, column 2
  // goes to place 1, and column 0 is then already at place 2.
  std::vector<int> positions(columns);
  for (int c = 0; c < columns; ++c) {
    const std::string name = ColumnName(c);
    const int width = store.ReadInteger(kSizes, name, header.sectionSize(c));
    // Skips the 0 that is saved for a hidden column, whose section size is 0, so the header's own
    // width stays. Widths from 10000 up are skipped as well.
    if (width > 0 && width < 10000) header.resizeSection(c, width);
    header.setSectionHidden(c, store.ReadString(kVisible, name, "true") == "false");
    positions[c] = store.ReadInteger(kPositions, name, c);
    if (store.ReadString(kSorted, name, "false") == "true")
      header.setSortIndicator(c, store.ReadString(kSortKind, name, "Ascending") == "Ascending"
                                     ? Qt::AscendingOrder
                                     : Qt::DescendingOrder);
  }
  // Visual positions in ascending order, so that each move leaves the earlier ones in place.
  for (int position = 0; position < columns; ++position)
    for (int c = 0; c < columns; ++c)
      if (positions[c] == position && header.visualIndex(c) != position)
        header.moveSection(header.visualIndex(c), position);
}

void SaveGridLayout(StoreData& store, const QHeaderView& header, int columns) {
  for (int c = 0; c < columns; ++c) {
    const std::string name = ColumnName(c);
    store.WriteInteger(kSizes, name, header.sectionSize(c) > 0 ? header.sectionSize(c) : 0);
    store.WriteString(kVisible, name, header.isSectionHidden(c) ? "false" : "true");
    store.WriteInteger(kPositions, name, header.visualIndex(c));
    const bool sorted = header.sortIndicatorSection() == c;
    store.WriteString(kSorted, name, sorted ? "true" : "false");
    store.WriteString(kSortKind, name,
                      sorted && header.sortIndicatorOrder() == Qt::DescendingOrder ? "Descending"
                                                                                   : "Ascending");
  }
  store.WriteInteger(kCommon, "ColumnsCount", columns);
}

void SaveColumnWidth(StoreData& store, int column, int width) {
  store.WriteInteger(kSizes, ColumnName(column), width);
}

void ApplyColumnVisibility(QHeaderView& header, uint32_t column_bits) {
  // Column 0 is never hidden here. Bits 0b0110 show columns 1 and 2 and hide the rest from 3 up;
  // the shift needs column numbers below 32.
  for (int c = 1; c < header.count(); ++c) header.setSectionHidden(c, (column_bits & (1u << c)) == 0);
}

}  // namespace quillane
