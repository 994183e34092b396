// ScanResult: the scan controller. It owns every record and group of the current result, the scan
// folder list with its flags, and the counters that observers read while a scan runs.
//
// Threads: during a scan the scan worker owns the collections; other threads read only Phase,
// Progress and FileCount. Comparison workers change groups only through AddPair with lock = true.
// After the worker has ended, the collections belong to the user-interface thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DuplicateGroup.h"
#include "engine/FileRecord.h"
#include "platform/Env.h"

namespace quillane {

class TextLog;

// Folder flag bits of a folder-list entry.
constexpr int32_t kExcludeFromAutoCheck = 1;  // bit 0
constexpr int32_t kNoSelfScan = 2;            // bit 1

struct ScanFolder {
  std::string path;  // ends with "/"
  int32_t flags = 0;
};
using FolderList = std::vector<ScanFolder>;

// The records of each size, in the order they were added. Built while enumerating in
// "100% Equal Files" mode and sorted once on first lookup.
class SizeIndex {
 public:
  void Add(FileRecord* record);
  // The records of one size in the order added; empty when there is none.
  std::span<FileRecord* const> Bucket(int64_t size);
  // Every bucket, in ascending size, each in the order added.
  std::span<FileRecord* const> SortedEntries();
  void Remove(const FileRecord* record);
  // Removes every record of the sorted list doomed in one pass.
  void RemoveAll(const std::vector<const FileRecord*>& doomed_sorted);
  size_t Count() const { return entries_.size(); }
  void Clear();

 private:
  void Sort();
  std::vector<FileRecord*> entries_;
  bool sorted_ = true;
};

struct Totals {
  int64_t marked_size = 0;
  int64_t marked_count = 0;
  int64_t total_size = 0;
  int64_t total_count = 0;
};

class ScanResult {
 public:
  ScanResult();
  ~ScanResult();
  ScanResult(const ScanResult&) = delete;
  ScanResult& operator=(const ScanResult&) = delete;

  std::vector<std::unique_ptr<DuplicateGroup>> groups;
  std::vector<std::unique_ptr<FileRecord>> files;
  FolderList folders;
  // Where the latest scan really walked: its start folders (the folder-list entries with links
  // resolved) and the folder links it followed below them (link path -> target, each ending
  // with "/"). The file actions reach files through these and through no other link. Empty for
  // a result read from a project.
  std::vector<std::string> scanned_roots;
  std::map<std::string, std::string> followed_links;
  std::mutex group_lock;
  SizeIndex size_index;

  // Scan state, read without locks by observers.
  std::atomic<int32_t> phase{
      -1};  // -1 idle, 0 listing, 1 preprocessing, 2 comparing, 3 results, 4 done
  std::atomic<int32_t> progress{0};    // phase 1: records done; phase 2: percent
  std::atomic<int32_t> file_count{0};  // records so far (phase 0), then the number of records
  // Pairs whose similarity was computed in the latest scan (for measurements).
  std::atomic<uint64_t> compared_pairs{0};
  bool sort_descending = false;

  // The scan log of the latest scan; kept until the next scan starts one.
  std::unique_ptr<TextLog> scan_log;

  void Reset(bool keep_folders);
  void AddPair(FileRecord& a, FileRecord& b, float similarity, bool lock);
  // Removes a record that is in no group from the size index and destroys it.
  void RemoveFile(FileRecord* record);
  // The same for every record the predicate selects, in one pass.
  template <typename Pred>
  void RemoveFiles(Pred pred);

  bool AnyUserMarked() const;
  uint32_t GroupedFileCount() const;
  Totals GetTotals() const;
  bool FolderHasFlag(std::string_view path, int32_t bit) const;
  std::string FullyMarkedGroups() const;
  // Orders the records inside every group by a results column (1 name, 2 folder, 3 size,
  // 4 created, 5 modified, 6 accessed, 7 similarity; 8 keeps them) and the groups by the same
  // value of their first record (8: by number). Names and folders follow the user's locale,
  // ignoring case; dates their chronological order; similarities compare in whole percentage
  // points. Equal values keep their order.
  void SortGroups(int column, bool descending, Env& env);
  // Index of the folder-list entry with this path, or -1.
  int FindFolder(std::string_view path) const;
  // Adds a folder (trailing "/" added) unless listed; returns its index.
  int AddFolder(std::string_view path, int32_t flags = 0);
};

template <typename Pred>
void ScanResult::RemoveFiles(Pred pred) {
  std::vector<std::unique_ptr<FileRecord>> doomed;
  size_t kept = 0;
  for (auto& record : files) {
    if (pred(*record))
      doomed.push_back(std::move(record));
    else
      files[kept++] = std::move(record);
  }
  files.resize(kept);
  if (doomed.empty()) return;
  std::vector<const FileRecord*> sorted;
  sorted.reserve(doomed.size());
  for (auto& record : doomed)
    sorted.push_back(record.get());
  std::sort(sorted.begin(), sorted.end());
  size_index.RemoveAll(sorted);
}

}  // namespace quillane
