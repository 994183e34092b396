// ScanResult: the result of a scan, or of a project read back: every file record and duplicate
// group (owned here), and the folder list with its flags.
//
// Threads: during a scan the scan worker owns it (comparison workers change groups only through
// AddPair with lock = true); after the worker has ended it belongs to the front end's thread.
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
#include "engine/LargeVector.h"
#include "platform/Env.h"

namespace quillane {

class TextLog;

// What a folder-list entry's two options say about the files below it.
struct FolderFlags {
  bool exclude_from_auto_check = false;  // the rules never mark them
  bool no_self_scan = false;             // they are never compared with each other

  // As projects store them: bit 0 and bit 1.
  int32_t Bits() const { return (exclude_from_auto_check ? 1 : 0) | (no_self_scan ? 2 : 0); }
  static FolderFlags FromBits(int32_t bits) { return {(bits & 1) != 0, (bits & 2) != 0}; }
  friend FolderFlags operator|(FolderFlags a, FolderFlags b) {
    return {a.exclude_from_auto_check || b.exclude_from_auto_check,
            a.no_self_scan || b.no_self_scan};
  }
  friend bool operator==(const FolderFlags&, const FolderFlags&) = default;
};
inline constexpr FolderFlags kExcludeFromAutoCheck{true, false};
inline constexpr FolderFlags kNoSelfScan{false, true};

struct ScanFolder {
  ScanFolder() = default;
  ScanFolder(std::string folder, FolderFlags folder_flags)
      : path(std::move(folder)), flags(folder_flags) {}

  std::string path;  // as the user gave it, ending with a separator
  FolderFlags flags;
  // When path names a link to a folder: the folder's canonical path (ending with a separator),
  // which the scan walks and the files found there carry; otherwise "". Set by the scan and
  // when a project is read; never stored.
  std::string target;
};

// The columns of the results, by which groups and their files can be ordered.
enum class SortColumn : uint8_t {
  Name = 1,
  Folder,
  Size,
  Created,
  Modified,
  Accessed,
  Similarity,
  Group,  // the groups by number; the files of a group keep their order
};
using FolderList = std::vector<ScanFolder>;

// Orders records by a column across groups, as a grid that lets groups interleave shows them
// (Group: by their group's number); equal values keep their order.
void SortRecords(std::vector<FileRecord*>& records, SortColumn column, bool descending, Env& env);

// Adds a folder (trailing separator added) to a folder list unless it is listed, whose flags then
// gain these; returns its index.
int AddFolder(FolderList& folders, std::string_view path, FolderFlags flags = {});

// Sets each entry's target: the canonical folder that an entry naming a link leads to, else "".
void ResolveFolderTargets(FolderList& folders, Env& env);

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
  // Removes every record that pred(const FileRecord&) holds for, in one pass.
  template <typename Pred>
  void RemoveIf(Pred pred) {
    std::erase_if(entries_, [&](const FileRecord* e) { return pred(*e); });
  }
  size_t Count() const { return entries_.size(); }
  void Clear();

 private:
  void Sort();
  LargeVector<FileRecord*> entries_;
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
  // with a separator). The file actions reach files through these and through no other link.
  // Empty for a result read from a project.
  std::vector<std::string> scanned_roots;
  std::map<std::string, std::string> followed_links;
  std::mutex group_lock;
  SizeIndex size_index;

  bool sort_descending = false;

  // Files the latest scan could not read (a file gone or changed meanwhile is not one), with the
  // errno, in no particular order; they joined no group.
  std::vector<std::pair<std::string, int>> unreadable_files;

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
  // The bytes that removing all but the largest file of every group would free (a file on
  // another member's blocks frees nothing).
  int64_t FreeableBytes() const;
  // Whether path lies in a folder-list entry (or the folder its link leads to) whose files the
  // rules never mark.
  bool InFolderExcludedFromAutoCheck(std::string_view path) const;
  std::string FullyMarkedGroups() const;
  // Orders the records inside every group by a column (Group keeps them) and the groups by the
  // same value of their first record (Group: by number). Names and folders follow the user's
  // locale, ignoring case; dates their chronological order; similarities compare in whole
  // percentage points. Equal values keep their order.
  void SortGroups(SortColumn column, bool descending, Env& env);
  // Index of the folder-list entry with this path, or -1.
  int FindFolder(std::string_view path) const;
  // Adds a folder (trailing separator added) unless listed; returns its index.
  int AddFolder(std::string_view path, FolderFlags flags = {});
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
  // The doomed records live until the end, so pred still tells them.
  if (!doomed.empty()) size_index.RemoveIf(pred);
}

}  // namespace quillane
