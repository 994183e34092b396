// The results grid's column layout between runs: one key per kind under "Grid" in the settings
// store ("Grid\Columns Sizes", "Grid\Visible Columns", "Grid\Positions", "Grid\Sorted",
// "Grid\Columns Sort Kind"), each with a value "Column<i>" per column, and "ColumnsCount" in
// "Grid\Common".
#pragma once

#include <cstdint>

#include "persistence/SettingsStore.h"

class QHeaderView;

namespace quillane {

void LoadGridLayout(const StoreData& store, QHeaderView& header, int columns);
void SaveGridLayout(StoreData& store, const QHeaderView& header, int columns);
// Stores one column's width in place of the header's.
void SaveColumnWidth(StoreData& store, int column, int width);
// Columns 1 and up are shown when their bit of the "Columns" setting is set.
void ApplyColumnVisibility(QHeaderView& header, uint32_t column_bits);

}  // namespace quillane
