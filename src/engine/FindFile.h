// TFindFile: the folder walker. It walks the scan folders breadth-first, in the file system's own
// listing order, and reports every file that passes its rules; it collects the folders it skipped
// as protected and those in which the user's filter left files out.
//
// Rules beyond the listing itself: only regular files are reported (no FIFO, socket, device, nor
// a symbolic link to a file); a file reached under a second path (a hard link) is reported once;
// a folder reached twice (through a link or a bind mount) is walked once, which also ends link
// loops; pseudo file systems (/proc, /sys ...) are never entered.
//
// Threads: runs on the scan worker only; the skipped-folder lists are read after it has ended.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/DImage.h"
#include "engine/ScanFilter.h"
#include "engine/Text.h"
#include "platform/Env.h"

namespace quillane {

enum TAttrOption : uint8_t {
  ffReadOnly = 0,
  ffHidden = 1,  // on POSIX: a name starting with "."
  ffSystem = 2,  // no POSIX equivalent
  ffVolumeID = 3,
  ffDirectory = 4,
  ffArchive = 5,
};
using TAttrOptions = uint8_t;  // bit i stands for option i
constexpr TAttrOptions AttrBit(TAttrOption o) {
  return static_cast<TAttrOptions>(1u << o);
}
constexpr TAttrOptions kDefaultAttributes = 39;  // read-only, hidden, system, archive

class TFindFile;
// Called once for every folder whose files are about to be listed; may set abort.
using TNewPathEvent = std::function<void(TFindFile& sender, const std::string& newPath,
                                         size_t filesCount, bool& abort)>;
// Called for every accepted file; folder ends with "/" and is shared by the folder's files.
using TNewFileEvent = std::function<void(const TSharedText& folder, const TSearchRec& entry)>;

class TFindFile {
 public:
  // Takes the user's special folders from env once.
  explicit TFindFile(TEnv& env = TEnv::Default());

  bool Recurse = false;
  std::string Directory;             // single start folder, used when Folders is empty
  std::set<std::string> Filters;     // "*.ext" in lower case, or "*.*"; empty accepts nothing
  std::vector<std::string> Folders;  // start folders, walked in this order
  std::vector<std::string> Files;    // full paths of accepted files when OnNewFileEvent is unset
  TAttrOptions Attributes = kDefaultAttributes;
  TNewPathEvent OnNewPath;
  TNewFileEvent OnNewFileEvent;

  bool Abort = false;
  std::string Profile;                       // the user's own home
  std::vector<std::string> OtherUsersHomes;  // homes of the other accounts
  std::vector<std::string> AppDataFolders;   // the user's XDG config, data, cache, state homes
  // System trees; an entry ending in "*" matches every path that starts with the text before it.
  std::vector<std::string> SystemFolders;
  // Pseudo file systems by path; further ones are recognised by their file system type.
  std::vector<std::string> PseudoFolders;
  std::string DesktopFolder;
  std::set<std::string> SkippedSystemFolders;
  std::set<std::string> SkippedFilterFolders;
  // The folder links the walk followed: link path -> canonical target, both ending with "/".
  std::map<std::string, std::string> FollowedLinks;
  bool ProtectSystem = false;
  const TScanFilter* Filter = nullptr;
  bool SkipZeroFiles = false;

  void Execute();
  void ScanFolder(const std::string& folder);
  void ScanTree(const std::string& root);
  // The protected-folder test; records every hit in SkippedSystemFolders.
  bool IsProtected(const std::string& path);
  // The same test without recording.
  bool IsProtectedPath(const std::string& path) const;
  bool IsUnderRoot(const std::string& path) const;

 private:
  struct TQueued {
    std::string Path;
    uint64_t ParentDevice;
    bool HasParent;
    // Where the folder really is when a followed link lies on Path; empty otherwise. The
    // protection rules test this path: a link must lead nowhere a start folder could not.
    std::string Real;
    const std::string& Location() const { return Real.empty() ? Path : Real; }
  };
  struct TFileId {
    uint64_t Device, Inode;
    friend bool operator==(const TFileId&, const TFileId&) = default;
  };
  struct TFileIdHash {
    size_t operator()(const TFileId& id) const {
      return std::hash<uint64_t>()(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
  };

  struct TFolderContext {
    const std::string& Path;
    TSharedText Text;  // made when the folder's first file is reported
    bool UnderDesktop;
  };

  // Lists one folder: queues its subfolders when queue is given, reports its files.
  void WalkFolder(const TQueued& folder, std::deque<TQueued>* queue);
  void QueueLinkedFolder(const TQueued& parent, const std::string& name, TFolderListing& listing,
                         std::deque<TQueued>& queue);
  bool IsPseudoPath(const std::string& path) const;
  bool IsSystemTree(const std::string& path) const;
  void ConsiderFile(TFolderContext& folder, TDirEntry& entry, TFolderListing& listing);

  TEnv& env_;
  bool allFiles_ = false;
  std::unordered_set<TFileId, TFileIdHash> walkedFolders_;
  std::unordered_set<TFileId, TFileIdHash> seenFiles_;
};

}  // namespace quillane
