// Runs a compare method directly on records made in memory, without a folder walk.
#pragma once

#include <memory>
#include <string>

#include "engine/CompareMethods.h"
#include "engine/ScanWorker.h"
#include "support/FaultEnv.h"

namespace quillane::test {

// Tests add records in memory, adjust env or options if needed, pass one compare method to Run,
// and then check the outcome through Groups or counters. Nothing here resets the results between
// runs, so records added earlier are still in the list when Run is called again.
class MethodHarness {
 public:
  MethodHarness() : walker(env), worker(results, options, walker, env) {}

  FileRecord& Add(const std::string& folder, const std::string& name, int64_t size,
                  uint16_t self_scan_entry = 0) {
    FileInfo info;
    info.kind = EntryKind::File;
    info.size = size;
    auto r = FileRecord::Make(folder, name, info);
    // The ordinal is the record's index in the list, so it must be taken before the push: the
    // first file gets 0, the third 2.
    r->ordinal = static_cast<uint32_t>(results.files.size());
    r->self_scan_entry = self_scan_entry;
    results.files.push_back(std::move(r));
    return *results.files.back();
  }

  void Run(void (*method)(ScanContext&)) {
    auto pool = std::make_shared<ByteArrayPool>(3, 1048576);
    ScanContext context{results,           options,           env, pool, processors, worker,
                        worker.Counters(), worker.StopToken()};
    method(context);
  }

  // Every group as text: its number, then its members with their similarities, in order.
  std::string Groups() const {
    std::string out;
    for (const auto& g : results.groups) {
      out += "#" + std::to_string(g->number) + ":";
      for (const FileRecord* r : g->items)
        out += " " + r->FullPath() + "=" + std::to_string(r->similarity);
      out += "\n";
    }
    return out;
  }

  FaultEnv env;
  ScanOptions options;
  ScanResult results;
  // Members are initialized in declaration order, so walker and worker must stay below env,
  // options and results, which their constructors receive.
  FolderWalker walker;
  ScanWorker worker;
  unsigned processors = 2;
  ScanCounters& counters() { return worker.Counters(); }
};

}  // namespace quillane::test
