// FolderWalker: the folder walker. It walks the scan folders breadth-first, in the file system's
// own listing order, and reports every file that passes its rules; it collects the folders it
// skipped as protected and those in which the user's filter left files out.
//
// Rules beyond the listing itself: only regular files are reported (no FIFO, socket, device, nor
// a symbolic link to a file); a file reached under a second path (a hard link) is reported once;
// a folder reached twice (through a link or a bind mount) is walked once, which also ends link
// loops; pseudo file systems (/proc, /sys ...) are never entered.
//
// Threads: runs on the scan worker; given helper threads (parallel), it shares the lookups of a
// large folder's files out to them, the events still come on the scan worker in listing order.
// The skipped-folder lists are read after it has ended.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/FileRecord.h"
#include "engine/ParallelFor.h"
#include "engine/ScanOptions.h"
#include "engine/Text.h"
#include "platform/Env.h"

namespace quillane {

class FolderWalker;
// Called once for every folder whose files are about to be listed.
using NewFolderEvent =
    std::function<void(FolderWalker& sender, const std::string& new_path, size_t files_count)>;
// Called for every accepted file; folder ends with a separator and is shared by the folder's files.
using NewFileEvent = std::function<void(const SharedText& folder, const WalkEntry& entry)>;

class FolderWalker {
 public:
  // Takes the user's special folders from env once.
  explicit FolderWalker(Env& env = Env::Default());

  bool recurse = false;
  std::string directory;             // single start folder, used when Folders is empty
  std::set<std::string> filters;     // "*.ext" in lower case, or "*.*"; empty accepts nothing
  std::vector<std::string> folders;  // start folders, walked in this order
  std::vector<std::string> files;    // full paths of accepted files when OnNewFileEvent is unset
  // Hidden files (on POSIX names starting with "."), and files with Windows' system attribute,
  // are reported (the listing tells which are).
  bool include_hidden = true;
  bool include_system = true;
  NewFolderEvent on_new_path;
  NewFileEvent on_new_file_event;

  // The walk ends at the next folder once a stop is requested.
  std::stop_token stop;
  std::string profile;                         // the user's own home
  std::vector<std::string> other_users_homes;  // homes of the other accounts
  std::vector<std::string> app_data_folders;   // the user's XDG config, data, cache, state homes
  // System trees; an entry ending in "*" matches every path that starts with the text before it.
  std::vector<std::string> system_folders;
  // Pseudo file systems by path; further ones are recognised by their file system type.
  std::vector<std::string> pseudo_folders;
  std::string desktop_folder;
  std::set<std::string> skipped_system_folders;
  std::set<std::string> skipped_filter_folders;
  // Folders the walk could not list (a folder gone meanwhile is not one), with the errno, in the
  // order met.
  std::vector<std::pair<std::string, int>> unreadable_folders;
  // Whether the files reported lie on more than one device: then one file may have been met
  // through two mounts (an overlay and its lower folder).
  bool several_devices = false;
  // The folder links the walk followed: link path -> canonical target, both ending with a
  // separator.
  std::map<std::string, std::string> followed_links;
  bool protect_system = false;
  const ScanFilterOptions* filter = nullptr;
  bool skip_empty_files = false;
  // Threads that share the lookups of a large folder's files with the walking thread; nullptr:
  // the walking thread alone. What is reported, and in which order, does not depend on it.
  ParallelFor* parallel = nullptr;

  void Execute();
  void ScanFolder(const std::string& folder);
  void ScanTree(const std::string& root);
  // The protected-folder test; records every hit in SkippedSystemFolders.
  bool IsProtected(const std::string& path);
  // The same test without recording.
  bool IsProtectedPath(const std::string& path) const;
  bool IsUnderRoot(const std::string& path) const;

 private:
  struct QueuedFolder {
    std::string path;
    uint64_t parent_device;
    bool has_parent;
    // Where the folder really is when a followed link lies on Path; empty otherwise. The
    // protection rules test this path: a link must lead nowhere a start folder could not.
    std::string real;
    const std::string& Location() const { return real.empty() ? path : real; }
  };
  struct FileId {
    uint64_t device, inode;
    friend bool operator==(const FileId&, const FileId&) = default;
  };
  struct FileIdHash {
    size_t operator()(const FileId& id) const {
      return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
  };

  struct FolderContext {
    const std::string& path;
    SharedText text;  // made when the folder's first file is reported
    bool under_desktop;
  };

  // Entries taken from a listing at a time, and the fewest lookups worth sharing out.
  static constexpr size_t kChunk = 1024;
  static constexpr size_t kParallelStats = 32;
  // Folders of the queue opened, and their first chunk listed and looked up, at once.
  static constexpr size_t kAheadFolders = 16;
  struct Stated {
    int err = -1;           // -1: not looked up
    bool named_ok = false;  // a file that passes PassesNameRules
    FileInfo info;
  };
  // A chunk of a listing's entries with their lookups.
  struct Chunk {
    std::vector<DirEntry> entries;
    std::vector<Stated> stats;
    std::vector<size_t> asked;
    size_t count = 0;
    bool more = false;  // the listing has entries past this chunk
  };
  // A folder of the queue opened, and its first chunk read, before its turn (by a helper
  // thread): the walking thread then only applies the rules that need the walk's own state.
  struct Ahead {
    bool read = false;  // false: left to the walking thread
    bool opened = false;
    int error = 0;  // why it could not be opened
    bool pseudo = false;  // on a pseudo file system; nothing was listed
    std::unique_ptr<FolderListing> listing;
    Chunk first;
  };

  // Lists one folder: queues its subfolders when queue is given, reports its files. ahead, when
  // given, holds the folder already opened and its first chunk.
  void WalkFolder(const QueuedFolder& folder, std::deque<QueuedFolder>* queue,
                  Ahead* ahead = nullptr);
  // Opens the folder and reads its first chunk into ahead; safe on any thread.
  void ReadAhead(const QueuedFolder& folder, Ahead& ahead) const;
  // Reads up to limit entries of the listing and notes those to look up.
  void ReadChunk(FolderListing& listing, bool skip_files, size_t limit, Chunk& chunk) const;
  // Looks up the chunk's noted entries, on the helper threads too when helpers are given.
  void StatChunk(FolderListing& listing, Chunk& chunk, ParallelFor* helpers) const;
  // Waits until the helpers have read the next folders ahead (taking part).
  void FinishReadingNext();
  bool OnPseudoFileSystem(const QueuedFolder& folder, FolderListing& listing) const;
  void QueueLinkedFolder(const QueuedFolder& parent, const std::string& name,
                         FolderListing& listing, std::deque<QueuedFolder>& queue);
  bool IsPseudoPath(const std::string& path) const;
  bool IsSystemTree(const std::string& path) const;
  // The rules a file must pass before it is looked up: the extension filter, hidden, system.
  bool PassesNameRules(const DirEntry& entry) const;
  // Reports the file (looked up as info) when it passes the remaining rules.
  void ConsiderFile(FolderContext& folder, DirEntry& entry, const FileInfo& info);

  Env& env_;
  const char separator_;
  bool all_files_ = false;
  std::unordered_set<FileId, FileIdHash> walked_folders_;
  std::unordered_set<FileId, FileIdHash> seen_files_;
  std::optional<uint64_t> first_device_;  // of the first file reported
  Chunk chunk_;
  std::vector<Ahead> ahead_;       // the folders being walked, read ahead
  std::vector<Ahead> next_ahead_;  // the folders after them, being read by the helpers
  bool reading_next_ = false;      // the helpers are reading into next_ahead_
};

}  // namespace quillane
