// The compare methods of a scan (CompareMethod, ScanOptions.h).
// Adding a method is writing its Compare function and naming it in the table of
// CompareMethods.cpp.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "engine/ArrayPool.h"
#include "engine/HashCache.h"
#include "engine/ScanOptions.h"
#include "engine/ScanProgress.h"
#include "engine/ScanResult.h"
#include "platform/Env.h"

namespace quillane {

class ScanWorker;

// What a compare method keeps from its preprocessing to its comparison.
class MethodState {
 public:
  virtual ~MethodState() = default;
};

// What a compare method sees of the scan that runs it.
struct ScanContext {
  ScanResult& results;
  const ScanOptions& options;
  Env& env;
  // 1 MiB buffers, enough for every processor plus one. Shared, so that a comparison task that
  // outlives its scan can still give its buffer back.
  std::shared_ptr<ByteArrayPool> block_pool;
  unsigned processors;
  ScanWorker& worker;
  // Where the method reports its progress; the worker sets the phases around it.
  ScanCounters& counters;
  std::stop_token stop;
  std::unique_ptr<MethodState> state = nullptr;
  // Hashes kept between scans, or nullptr; cache_keys holds each file's CacheLocator and
  // CacheCheck by its ordinal (CacheKeyOf).
  HashCache* cache = nullptr;
  const LargeVector<std::pair<uint64_t, uint64_t>>* cache_keys = nullptr;

  // The test every loop step makes: waits while the scan is paused (using no processor time),
  // then answers whether the scan must stop.
  bool StopRequested();
  // A line of the scan log; nothing when logging is off.
  void LogLine(std::string_view text);
  // The comparison's progress for methods that walk the records from the first to the last:
  // before record i of n, the integer part of i * 100 / n - 2.
  void SetRecordProgress(size_t i, size_t n);
  // The cache key of a record of this scan; nullopt when the file's state is unknown.
  std::optional<HashCacheKey> CacheKeyOf(const FileRecord& record) const;
};

struct MethodSteps {
  // Preprocessing beyond counting records, or nullptr when the method needs nothing there. It
  // sets counters.progress to the number of records handled as it goes.
  void (*preprocess)(ScanContext& context) = nullptr;
  // The comparison: forms the groups with AddPair, setting counters.progress to its percent.
  void (*compare)(ScanContext& context) = nullptr;
};

// The steps of a method.
const MethodSteps* CompareMethodFor(CompareMethod method);

}  // namespace quillane
