// Runs a compare method directly on records made in memory, without a folder walk.
#pragma once

#include <memory>
#include <string>

#include "engine/CompareMethods.h"
#include "engine/DFinderThread.h"
#include "support/FaultEnv.h"

namespace quillane::test {

class TMethodHarness {
 public:
  TMethodHarness() : walker(env), thread(finder, settings, walker, env) {}

  TDImage& Add(const std::string& folder, const std::string& name, int64_t size,
               uint16_t selfScanEntry = 0) {
    TFileInfo info;
    info.Kind = TEntryKind::File;
    info.Size = size;
    auto r = std::make_unique<TDImage>(folder, name, info);
    r->Ordinal = static_cast<uint32_t>(finder.Files.size());
    r->SelfScanEntry = selfScanEntry;
    finder.Files.push_back(std::move(r));
    return *finder.Files.back();
  }

  void Run(void (*method)(TScanContext&)) {
    auto pool = std::make_shared<TByteArrayPool>(3, 1048576);
    TScanContext context{finder, settings, env, pool, processors, thread};
    method(context);
  }

  // Every group as text: its number, then its members with their similarities, in order.
  std::string Groups() const {
    std::string out;
    for (const auto& g : finder.Groups) {
      out += "#" + std::to_string(g->Number) + ":";
      for (const TDImage* r : g->Items)
        out += " " + r->FullPath() + "=" + std::to_string(r->Similarity);
      out += "\n";
    }
    return out;
  }

  TFaultEnv env;
  TSettings settings{env};
  TDFinder finder;
  TFindFile walker;
  TDFinderThread thread;
  unsigned processors = 2;
};

}  // namespace quillane::test
