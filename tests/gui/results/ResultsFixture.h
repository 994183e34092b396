// A small result for the grid's tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/TempTree.h"
#include "engine/ScanResult.h"

namespace quillane {

// A result built in memory: groups of the given sizes (0 makes an empty group), files named
// g<group>-<n>.txt in /data/<group>/, sizes and dates as the test sets them.
class Results {
 public:
  explicit Results(std::vector<int> sizes) {
    int number = 0;
    for (int count : sizes) {
      ++number;
      if (count == 0) {
        auto empty = std::make_unique<DuplicateGroup>();
        empty->number = number;
        result.groups.push_back(std::move(empty));
        continue;
      }
      std::vector<FileRecord*> records;
      for (int i = 0; i < count; ++i) {
        FileInfo info;
        info.kind = EntryKind::File;
        info.size = 1000 * number;
        info.modified_utc = 1700000000;
        const std::string folder = test::SystemPath("/data/" + std::to_string(number) + "/");
        const std::string name = "g" + std::to_string(number) + "-" + std::to_string(i) + ".txt";
        result.files.push_back(FileRecord::Make(folder, name, info));
        records.push_back(result.files.back().get());
      }
      for (int i = 1; i < count; ++i)
        result.AddPair(*records[0], *records[i], 0, false);
      result.groups.back()->number = number;
    }
  }
  ScanResult result;
};

}  // namespace quillane
