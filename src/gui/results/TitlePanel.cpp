/*
 * Sets the text of a bold label, either a fixed title or the totals read from a result at the
 * moment of the call; it keeps no pointer to the result, so the caller must call again after marks
 * change.
 */
#include "gui/results/TitlePanel.h"

#include "engine/NumberText.h"
#include "engine/ScanResult.h"

namespace quillane {

TitlePanel::TitlePanel(QWidget* parent) : QLabel(parent) {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setContentsMargins(6, 3, 6, 3);
  // A long status line takes a second line rather than widening the window or being cut.
  setWordWrap(true);
  // With the Ignored policy below, the text's length no longer dictates the width.
  setMinimumWidth(1);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  Reset();
}

void TitlePanel::Reset() {
  setText(QStringLiteral("Duplicates"));
}

void TitlePanel::ShowTotals(const ScanResult* result) {
  if (result == nullptr) return;
  const Totals totals = result->GetTotals();
  auto size = [](int64_t bytes) { return QString::fromStdString(FormatByteSize(bytes)); };
  // Each arg fills the lowest marker left, so the calls must keep this order.
  setText(QStringLiteral(
              "Check the files to be moved/deleted: %1 files checked (%2) / Duplicated files: %3 (%4)")
              .arg(totals.marked_count)
              .arg(size(totals.marked_size))
              .arg(totals.total_count)
              .arg(size(totals.total_size)));
}

}  // namespace quillane
