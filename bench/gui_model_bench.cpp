// The results grid's model on a million files in 250,000 groups: what a reset and a first screen
// cost, what a column sort through the model costs against the same sort on the core alone — the
// first with nothing selected, the second with a hundred selected rows and a current row that the
// sort keeps on their files — what marking every row and an auto-check cost with the rows shown
// again and the title panel's totals counted, and the memory the model adds per row. Prints one
// line:
//   rows=N fill_ms=A sort_ms=B (core C) selected_sort_ms=D (core E) mark_all_ms=G
//   auto_check_ms=H bytes_per_row=F
#include <QApplication>
#include <QItemSelectionModel>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "gui/results/ResultsModel.h"
#include "marking/AutoCheck.h"
#include "marking/Marks.h"

namespace {

using namespace quillane;

// Four files per group, names and sizes in a fixed pseudo-random order.
void Build(ScanResult& result, int groups) {
  std::mt19937 random(12345);
  for (int g = 0; g < groups; ++g) {
    FileRecord* first = nullptr;
    const std::string folder = "/bench/folder" + std::to_string(g % 1000) + "/";
    const int64_t size = 1 + static_cast<int64_t>(random() % 100000000);
    for (int i = 0; i < 4; ++i) {
      FileInfo info;
      info.kind = EntryKind::File;
      info.size = size;
      info.modified_utc = 1600000000 + static_cast<int64_t>(random() % 100000000);
      std::string name = "file " + std::to_string(random() % 1000000) + "-" + std::to_string(i) + ".dat";
      result.files.push_back(FileRecord::Make(folder, name, info));
      FileRecord* record = result.files.back().get();
      if (first == nullptr)
        first = record;
      else
        result.AddPair(*first, *record, 0, false);
    }
  }
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int groups = argc > 1 ? std::atoi(argv[1]) : 250000;
  Env& env = Env::Default();
  ScanResult for_model, for_core;
  Build(for_model, groups);
  Build(for_core, groups);

  ResultsModel model(env);
  auto start = std::chrono::steady_clock::now();
  model.SetResult(&for_model);
  // A first screen: 60 rows of every column in the roles a view asks for.
  for (int row = 0; row < 60; ++row)
    for (int column = 0; column < model.columnCount(); ++column)
      for (int role : {int(Qt::DisplayRole), int(Qt::BackgroundRole), int(Qt::CheckStateRole),
                       int(Qt::TextAlignmentRole), int(Qt::DecorationRole), int(Qt::FontRole)})
        (void)model.index(row, column).data(role);
  const double fill_ms = Milliseconds(start);

  start = std::chrono::steady_clock::now();
  model.sort(ResultsModel::kNameColumn, Qt::AscendingOrder);
  const double sort_ms = Milliseconds(start);

  // A selection as a view keeps it: rows spread over the grid, and the current row.
  QItemSelectionModel selection(&model);
  for (int row = 0; row < model.rowCount(); row += model.rowCount() / 100)
    selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection.setCurrentIndex(model.index(model.rowCount() / 2, 1), QItemSelectionModel::NoUpdate);
  start = std::chrono::steady_clock::now();
  model.sort(ResultsModel::kSizeColumn, Qt::AscendingOrder);
  const double selected_sort_ms = Milliseconds(start);

  start = std::chrono::steady_clock::now();
  for_core.SortGroups(SortColumn::Name, false, env);
  const double core_name_sort_ms = Milliseconds(start);
  start = std::chrono::steady_clock::now();
  for_core.SortGroups(SortColumn::Size, false, env);
  const double core_size_sort_ms = Milliseconds(start);

  // "Check All" as the window runs it: the core marks, the rows show it, the totals follow.
  int64_t marked = 0;
  start = std::chrono::steady_clock::now();
  CheckSelected(AllRecords(for_model));
  model.MarksChanged();
  marked += for_model.GetTotals().marked_count;
  const double mark_all_ms = Milliseconds(start);
  // "Autocheck": every group marked by the rule, the rows rebuilt (the selection kept), totals.
  MarkingOptions options;
  start = std::chrono::steady_clock::now();
  AutoCheckAll(for_model, options);
  model.Rebuild();
  marked += for_model.GetTotals().marked_count;
  const double auto_check_ms = Milliseconds(start);

  std::printf(
      "rows=%d fill_ms=%.1f sort_ms=%.1f (core %.1f) selected_sort_ms=%.1f (core %.1f) "
      "mark_all_ms=%.1f auto_check_ms=%.1f bytes_per_row=%.1f (marked %lld)\n",
      model.rowCount(), fill_ms, sort_ms, core_name_sort_ms, selected_sort_ms, core_size_sort_ms,
      mark_all_ms, auto_check_ms, static_cast<double>(model.ReservedBytes()) / model.rowCount(),
      static_cast<long long>(marked));
  return 0;
}
