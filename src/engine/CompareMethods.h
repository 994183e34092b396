// The compare methods of a scan, chosen by "FindMode": 0 "100% Equal Files (faster)",
// 1 "Similar Files (slower)", 2 "Similar File Names", 3 "File Size (equal file sizes)".
// Adding a method is writing its Compare function and naming it in the table of
// CompareMethods.cpp.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ArrayPool.h"
#include "engine/ScanResult.h"
#include "engine/Settings.h"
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
  ScanResult& finder;
  const Settings& settings;
  Env& env;
  // 1 MiB buffers, enough for every processor plus one. Shared, so that a comparison task that
  // outlives its scan can still give its buffer back.
  std::shared_ptr<ByteArrayPool> block_pool;
  unsigned processors;
  ScanWorker& thread;
  std::unique_ptr<MethodState> state = nullptr;

  // The test every loop step makes: waits while the scan is paused (using no processor time),
  // then answers whether the scan must stop, requesting the thread's termination when it must.
  bool StopRequested();
  // A line of the scan log; nothing when logging is off.
  void LogLine(std::string_view text);
  // Progress of phase 2 for methods that walk the records from the first to the last: before
  // record i of n, the integer part of i * 100 / n - 2.
  void SetRecordProgress(size_t i, size_t n);
};

struct MethodSteps {
  // Phase 1 beyond counting records, or nullptr when the method needs nothing there. It must set
  // Progress to the number of records handled as it goes.
  void (*preprocess)(ScanContext& context) = nullptr;
  // Phase 2: sets Progress = 1 and Phase = 2 first, Phase = 3 at the end, and forms the groups
  // with AddPair.
  void (*compare)(ScanContext& context) = nullptr;
};

// The method of a "FindMode" value, or nullptr for a value that compares nothing.
const MethodSteps* CompareMethodFor(int find_mode);

}  // namespace quillane
