#include "engine/ScanProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace quillane {

TScanProgressView ScanProgressView(int phase, int progress, int fileCount) {
  TScanProgressView v;
  char text[160];
  switch (phase) {
    case 0:
      std::snprintf(text, sizeof text, "Collecting list of possible duplicates... (Files: %d)",
                    fileCount);
      v.Status = text;
      break;
    case 1: {
      if (fileCount <= 0) break;  // the display keeps its previous texts
      int position = std::clamp(progress, 0, fileCount);
      // Rounded to the nearest integer, halves to even.
      int64_t scaled = static_cast<int64_t>(position) * 100;
      int64_t q = scaled / fileCount, r = scaled % fileCount;
      if (2 * r > fileCount || (2 * r == fileCount && q % 2 == 1)) ++q;
      v.Percent = static_cast<int>(q);
      std::snprintf(text, sizeof text, "Preprocessing files... %d%% (Possible duplicate files: %d)",
                    v.Percent, fileCount);
      v.Status = text;
      break;
    }
    case 2:
      // Never shows 0 %: position 0 reads 1 %.
      v.Percent = std::clamp(progress, 0, 100) + 1;
      std::snprintf(text, sizeof text, "Comparing files... (%d%%)", v.Percent);
      v.Status = text;
      break;
    case 3:
      v.Status = "Preparing results... Please wait...";
      v.Percent = 100;
      break;
    default:
      break;
  }
  return v;
}

}  // namespace quillane
