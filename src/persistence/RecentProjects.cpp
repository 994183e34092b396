/*
 * Keeps a bounded, newest-first list of paths in memory and moves it as a whole to and from
 * numbered texts; AddFile changes only the memory, so Write must follow to store the change.
 */
#include "persistence/RecentProjects.h"

#include <algorithm>

#include "engine/Text.h"

namespace quillane {

RecentProjects::RecentProjects(int max_files) : max_files_(std::clamp(max_files, 1, 8)) {}

void RecentProjects::Read(const StoreData& data) {
  file_list.clear();
  for (int i = 1; i <= max_files_; ++i) {
    const StoredValue* v = data.Find("", "MRU" + std::to_string(i));
    if (v == nullptr) break;
    std::string path = data.ReadString("", "MRU" + std::to_string(i), "");
    if (TrimBlanks(path).empty()) continue;
    file_list.push_back(path);
  }
}

void RecentProjects::Write(StoreData& data) const {
  for (int i = 1; i <= max_files_; ++i) {
    // The empty texts overwrite what a longer earlier list left: with five positions and two
    // paths, MRU3 to MRU5 become empty.
    size_t k = static_cast<size_t>(i - 1);
    data.WriteString("", "MRU" + std::to_string(i), k < file_list.size() ? file_list[k] : "");
  }
}

void RecentProjects::AddFile(const std::string& path) {
  if (!file_list.empty() && file_list.front() == path) return;
  // Erasing first keeps the path listed once: A, B, C plus C gives C, A, B.
  std::erase(file_list, path);
  file_list.insert(file_list.begin(), path);
  if (file_list.size() > static_cast<size_t>(max_files_))
    file_list.resize(static_cast<size_t>(max_files_));
}

}  // namespace quillane
