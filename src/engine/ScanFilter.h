// The hook through which the enumerator asks the user's scan filter about each file.
#pragma once

#include <string>
#include <vector>

namespace quillane {

struct WalkEntry;

class ScanFilter {
 public:
  virtual ~ScanFilter() = default;
  // "EnableFilter": the filter takes part in scans.
  virtual bool Enabled() const = 0;
  // "FilterMode": 0 "Exclude matches", 1 "Include only matches".
  virtual int Mode() const = 0;
  // The filter test for the file entry in folder (which ends with "/").
  virtual bool Matches(const std::string& folder, const WalkEntry& entry) const = 0;
  // The filter's own folder list, each ending with "/".
  virtual const std::vector<std::string>& FilterFolders() const = 0;
};

}  // namespace quillane
