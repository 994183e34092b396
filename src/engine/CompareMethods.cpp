#include "engine/CompareMethods.h"

#include "engine/AbortFlag.h"
#include "engine/EqualContent.h"
#include "engine/ScanWorker.h"
#include "engine/SimilarContent.h"
#include "engine/SimilarNames.h"

namespace quillane {

bool ScanContext::StopRequested() {
  thread.CheckPause();
  if (!abort_requested.load(std::memory_order_relaxed)) return false;
  thread.Terminate();
  return true;
}

void ScanContext::LogLine(std::string_view text) {
  thread.LogLine(text);
}

void ScanContext::SetRecordProgress(size_t i, size_t n) {
  if (n == 0) return;
  // Truncated toward zero, so the first percent before 2 reads -1, not -2.
  double percent = static_cast<double>(i) * 100.0 / static_cast<double>(n) - 2.0;
  finder.progress.store(static_cast<int32_t>(percent), std::memory_order_relaxed);
}

namespace {

// Indexed by "FindMode".
const MethodSteps kMethods[] = {
    {PreprocessEqualContent, CompareEqualContent},  // 0 "100% Equal Files (faster)"
    {nullptr, CompareSimilarContent},               // 1 "Similar Files (slower)"
    {nullptr, CompareSimilarNames},                 // 2 "Similar File Names"
    {nullptr, CompareEqualSize},                    // 3 "File Size (equal file sizes)"
};

}  // namespace

const MethodSteps* CompareMethodFor(int find_mode) {
  if (find_mode < 0 || find_mode >= static_cast<int>(std::size(kMethods))) return nullptr;
  const MethodSteps& m = kMethods[find_mode];
  return m.compare == nullptr ? nullptr : &m;
}

}  // namespace quillane
