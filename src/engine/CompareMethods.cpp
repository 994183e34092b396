/*
 * Gives compare methods their access to the running scan and maps each CompareMethod to its steps.
 * Through ScanContext a method tests for pause and stop, logs, reports progress and gets cache
 * keys. CompareMethodFor looks the steps up by the enum's numeric value, so the order of the table
 * matters.
 */
#include "engine/CompareMethods.h"

#include "engine/EqualContent.h"
#include "engine/ScanWorker.h"
#include "engine/SimilarContent.h"
#include "engine/SimilarNames.h"

namespace quillane {

// The pause comes first, so a stop requested while the scan is paused is seen as soon as
// CheckPause returns.
bool ScanContext::StopRequested() {
  worker.CheckPause();
  return stop.stop_requested();
}

void ScanContext::LogLine(std::string_view text) {
  worker.LogLine(text);
}

void ScanContext::SetRecordProgress(size_t i, size_t n) {
  // Avoids dividing by zero. For i = 50 and n = 200 the stored value is 25 - 2 = 23.
  if (n == 0) return;
  // Truncated toward zero, so the first percent before 2 reads -1, not -2.
  double percent = static_cast<double>(i) * 100.0 / static_cast<double>(n) - 2.0;
  counters.progress.store(static_cast<int32_t>(percent), std::memory_order_relaxed);
}

std::optional<HashCacheKey> ScanContext::CacheKeyOf(const FileRecord& record) const {
  // An identity or check of 0 means the state is unknown, and such a file gets no key. The null
  // and range tests must precede the indexing.
  if (cache == nullptr || cache_keys == nullptr || record.identity == 0 ||
      record.ordinal >= cache_keys->size() || (*cache_keys)[record.ordinal].second == 0)
    return std::nullopt;
  const auto& [locator, check] = (*cache_keys)[record.ordinal];
  return HashCacheKey{locator, record.identity, check};
}

namespace {

// Indexed by "FindMode".
// In the order of CompareMethod.
const MethodSteps kMethods[] = {
    {PreprocessEqualContent, CompareEqualContent},  // EqualContent
    {nullptr, CompareSimilarContent},               // SimilarContent
    {nullptr, CompareSimilarNames},                 // SimilarNames
    {nullptr, CompareEqualSize},                    // EqualSize
};

}  // namespace

const MethodSteps* CompareMethodFor(CompareMethod method) {
  auto i = static_cast<size_t>(method);
  // A value beyond the table yields nullptr, which the caller must test for.
  return i < std::size(kMethods) ? &kMethods[i] : nullptr;
}

}  // namespace quillane
