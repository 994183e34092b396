// The list of the most recently saved projects, newest first, kept in the store's root key as
// the texts "MRU1" (newest) to "MRU5".
#pragma once

#include <string>
#include <vector>

#include "persistence/SettingsStore.h"

namespace quillane {

class RecentProjects {
 public:
  explicit RecentProjects(int max_files = 5);

  // Clears the list, then reads "MRU1", "MRU2" ... up to the first missing value, skipping
  // values that are empty after trimming.
  void Read(const StoreData& data);
  // Writes every position; those beyond the list as empty texts.
  void Write(StoreData& data) const;
  // Puts path first (moving it up if listed) and cuts the list to its length.
  void AddFile(const std::string& path);

  int MaxFiles() const { return max_files_; }
  std::vector<std::string> file_list;

 private:
  int max_files_;
};

}  // namespace quillane
