/*
 * Clears and copies the scan's counters and turns a phase with its numbers into the text and
 * percentage to display. The describing function works on plain values, so it needs neither the
 * counters nor a running scan.
 */
#include "engine/ScanProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace quillane {

// Each value is stored on its own, so a reader may meanwhile see some of them cleared and others
// not yet.
void ScanCounters::Reset() {
  phase.store(ScanPhase::Idle);
  progress.store(0);
  file_count.store(0);
  bytes_done.store(0);
  bytes_total.store(0);
  compared_pairs.store(0);
}

// The relaxed loads may mix values of slightly different moments. Elapsed time and the paused and
// stopping flags are no counters and keep their defaults here.
ScanProgress ScanProgress::Of(const ScanCounters& counters) {
  ScanProgress p;
  p.phase = counters.phase.load(std::memory_order_relaxed);
  p.progress = counters.progress.load(std::memory_order_relaxed);
  p.file_count = counters.file_count.load(std::memory_order_relaxed);
  p.bytes_done = counters.bytes_done.load(std::memory_order_relaxed);
  p.bytes_total = counters.bytes_total.load(std::memory_order_relaxed);
  return p;
}

ScanProgressView DescribeScanProgress(ScanPhase phase, int progress, int file_count) {
  ScanProgressView v;
  char text[160];
  switch (phase) {
    case ScanPhase::Listing:
      std::snprintf(text, sizeof text, "Collecting list of possible duplicates... (Files: %d)",
                    file_count);
      v.status = text;
      break;
    case ScanPhase::Preprocessing: {
      // Also keeps the division below from dividing by zero.
      if (file_count <= 0) break;  // the display keeps its previous texts
      int position = std::clamp(progress, 0, file_count);
      // Rounded to the nearest integer, halves to even.
      int64_t scaled = static_cast<int64_t>(position) * 100;
      int64_t q = scaled / file_count, r = scaled % file_count;
      // 1 of 8 is 12.5 and stays at 12, as 12 is even; 3 of 8 is 37.5 and goes up to 38.
      if (2 * r > file_count || (2 * r == file_count && q % 2 == 1)) ++q;
      v.percent = static_cast<int>(q);
      std::snprintf(text, sizeof text, "Preprocessing files... %d%% (Possible duplicate files: %d)",
                    v.percent, file_count);
      v.status = text;
      break;
    }
    case ScanPhase::Comparing:
      // Never shows 0 %: position 0 reads 1 %.
      v.percent = std::clamp(progress, 0, 100) + 1;
      std::snprintf(text, sizeof text, "Comparing files... (%d%%)", v.percent);
      v.status = text;
      break;
    case ScanPhase::Results:
      v.status = "Preparing results... Please wait...";
      v.percent = 100;
      break;
    // Idle and Done leave the view at its defaults, no text and -1.
    default:
      break;
  }
  return v;
}

}  // namespace quillane
