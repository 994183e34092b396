#include "persistence/RecentProjects.h"

#include <algorithm>

#include "engine/Text.h"

namespace quillane {

TRecentProjects::TRecentProjects(int maxFiles) : maxFiles_(std::clamp(maxFiles, 1, 8)) {}

void TRecentProjects::Read(const TStoreData& data) {
  FileList.clear();
  for (int i = 1; i <= maxFiles_; ++i) {
    const TStoredValue* v = data.Find("", "MRU" + std::to_string(i));
    if (v == nullptr) break;
    std::string path = data.ReadString("", "MRU" + std::to_string(i), "");
    if (TrimBlanks(path).empty()) continue;
    FileList.push_back(path);
  }
}

void TRecentProjects::Write(TStoreData& data) const {
  for (int i = 1; i <= maxFiles_; ++i) {
    size_t k = static_cast<size_t>(i - 1);
    data.WriteString("", "MRU" + std::to_string(i), k < FileList.size() ? FileList[k] : "");
  }
}

void TRecentProjects::AddFile(const std::string& path) {
  if (!FileList.empty() && FileList.front() == path) return;
  std::erase(FileList, path);
  FileList.insert(FileList.begin(), path);
  if (FileList.size() > static_cast<size_t>(maxFiles_))
    FileList.resize(static_cast<size_t>(maxFiles_));
}

}  // namespace quillane
