// TitlePanel: the bold line above the grid — "Duplicates" before a scan, then how many files are
// checked and how many were found, with their sizes.
#pragma once

#include <QLabel>

namespace quillane {

class ScanResult;

class TitlePanel : public QLabel {
  Q_OBJECT

 public:
  explicit TitlePanel(QWidget* parent = nullptr);

  // The result's totals; nothing changes for none.
  void ShowTotals(const ScanResult* result);
  // "Duplicates", as before a scan.
  void Reset();
};

}  // namespace quillane
