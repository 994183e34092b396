// What the progress display of a scan shows for the controller's counters. The main window's
// status bar and the command line's progress line both show these texts.
#pragma once

#include <string>

namespace quillane {

struct ScanProgressView {
  std::string status;  // "" when the phase shows no text
  int percent = -1;    // -1 when the phase has no percentage
};

ScanProgressView DescribeScanProgress(int phase, int progress, int file_count);

}  // namespace quillane
