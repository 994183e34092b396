// The checks a marked file passes at the moment an action touches it: the safety contract of
// the file actions (docs/architecture.md states it in full). A file that fails one is left
// alone and stays marked.
//
// - Reach: the file is reached the way the scan reached it, from a scanned folder downward,
//   through no symbolic link but the folder links that scan itself followed (none for a result
//   read from a project), and every action names it inside its opened folder.
// - Identity: it is the file the scan listed, with the same identity (device, inode, size,
//   last-write and change times to the nanosecond) when the result comes from this process's
//   scan, else the same size and recorded last-write and creation times.
// - A kept file: its group still holds an unmarked member that passes the reach and identity
//   checks and is another file. (A group the user marked completely has none to check; the
//   user confirmed that.)
// - Content: for identical files, before a delete or a link (the actions that destroy content),
//   its bytes equal those of that kept file.
// - No swap: right before the touch, the name still holds the very file checked.
#pragma once

#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "actions/ActionPlan.h"
#include "engine/FolderWalker.h"
#include "engine/Mutex.h"
#include "engine/ScanResult.h"
#include "engine/SimilarContent.h"
#include "platform/Env.h"

namespace quillane {

// The code of a step whose file is not the one checked any more (it changed since the scan, or
// while it was being copied). Never an errno value.
inline constexpr int kFileChanged = -1;
// The code of a delete or a link whose set-aside file did not find the file its group keeps
// standing apart from it. Never an errno value.
inline constexpr int kKeptNotProven = -2;

// How the file actions reach files: from the scanned folders downward, through no symbolic link
// but the folder links the scan itself followed. Every call may come from any thread.
class FileReach {
 public:
  FileReach(Env& env, const ScanResult& results);
  FileReach(const FileReach&) = delete;
  FileReach& operator=(const FileReach&) = delete;

  // Opens the folder that holds path and names the file in it; 0 or errno: ELOOP when another
  // symbolic link lies on the way, ENOENT when a folder on it is gone, EPERM when path lies
  // outside every scanned folder.
  int OpenParent(const std::string& path, std::unique_ptr<FolderHandle>& folder, std::string& name);
  // The same for a folder path (ending with a separator) that lies below a scanned folder without a
  // followed link on the way: the folder that holds it. The folders the run may remove when it
  // empties them are exactly these.
  int OpenParentOfFolder(const std::string& folder, std::unique_ptr<FolderHandle>& parent,
                         std::string& name);

 private:
  struct Root {
    std::string path;    // as the results' paths spell it, ending with a separator
    std::string target;  // a followed link's canonical target; empty for a scanned folder
  };
  const Root* RootOf(const std::string& path) const;
  int OpenRoot(const Root& root, std::unique_ptr<FolderHandle>& handle);

  Env& env_;
  std::vector<Root> roots_;  // the longest first, so that the innermost holds a path
  Mutex lock_;
  std::vector<std::pair<const Root*, std::unique_ptr<FolderHandle>>> open_ GUARDED_BY(lock_);
};

enum class Verdict {
  Go,       // every check passed
  Missing,  // the file is gone (only ENOENT)
  Refused,  // left alone: Code is the errno that stopped the checks, or 0 when a rule did
};

// A file that went through the checks, held by its folder.
struct CheckedFile {
  Verdict verdict = Verdict::Refused;
  int code = 0;
  std::string message;  // Refused by a rule: the line for the log
  std::unique_ptr<FolderHandle> folder;
  std::string name;
  FileInfo info;  // the file as checked
  std::string kept_path;  // the file its group keeps, as the checks found it ("" for none)
  FileInfo kept_info;     // that file as found, by the checks or by the latest proof
  bool one_file = false;  // Refused: the file its group keeps is this very file (two names)
};

class ActionChecks {
 public:
  // The plan tells how the groups were found, and so what proves a kept file.
  ActionChecks(Env& env, const ScanResult& results, const ActionPlan& plan);

  FileReach& Reach() { return reach_; }
  // Checks 1-3 for the file of a step (not a Skip step), and check 4 for the actions that keep
  // the file's content.
  CheckedFile Check(const ActionStep& step);
  // The proof a delete or a link gives once the file is set aside (FileHelpers.h): its group's
  // kept file must still stand apart from it — there, unchanged, another file, and for
  // identical content of the same bytes. A kept file that went away with its twin shows the
  // two were one file seen through two paths. "" when proven, else the line for the log.
  std::string ProveKept(const ActionStep& step, CheckedFile& aside);
  // A kept file this run gave one more hard link: its state after that, which the checks of
  // the files after take for the state the scan saw (a link changes a file's change time).
  void Relinked(const FileRecord& kept, const FileInfo& now);
  // Those states, after the run.
  std::unordered_map<const FileRecord*, FileInfo> RelinkedFiles();
  // Check 5: the name still holds the file checked.
  static bool StillTheSame(CheckedFile& file);
  // Whether a file's state now is the state recorded for it (the identity check).
  static bool Unchanged(const FileRecord& record, const FileInfo& now);
  // Same device, inode, size, last-write and change times.
  static bool SameState(const FileInfo& a, const FileInfo& b);

 private:
  enum class ContentMatch { Same, Differ, Error };
  // SameFile: none found, but one was the marked file itself seen through another path.
  enum class KeptSearch { Found, Differs, NoneLeft, SameFile };
  // What a kept file must share with the marked one besides standing apart from it.
  enum class Compare { Nothing, Bytes, Similarity };
  // What proves a kept file for a delete or a link: never a hash the scan took from the cache.
  Compare ProofFor(const ActionStep& step) const;
  // Computes the similarity of the two files afresh from their bytes, one at a time.
  ContentMatch SimilarEnough(CheckedFile& a, FolderHandle& folder_b, const std::string& name_b,
                             const FileInfo& info_b, int& error);
  // Whether the step's group keeps a file: an unmarked member, or the link's target.
  static bool HasKept(const ActionStep& step);
  // Looks for a kept file that passes the checks and is another file than file (and, compare,
  // has its bytes); found_path receives its path.
  KeptSearch FindKept(const ActionStep& step, CheckedFile& file, Compare compare,
                      std::string& found_path, FileInfo* found_info = nullptr);
  // kept_path: the file found to be the marked one, for SameFile.
  static std::string KeptMessage(KeptSearch found, const ActionStep& step,
                                 const std::string& kept_path);
  ContentMatch SameContent(CheckedFile& a, FolderHandle& folder_b, const std::string& name_b,
                           const FileInfo& info_b, int& error);

  Env& env_;
  FileReach reach_;
  // The folders a scan protects; none when the scan looked into them.
  std::unique_ptr<FolderWalker> protection_;
  CompareMethod method_;
  double similarity_threshold_;
  bool from_project_;  // the results were read from a project: no followed link is known
  // For each group, how many of its first members are known to keep nothing for this run
  // (marked, or gone or changed): a group of thousands of marked files whose kept files are
  // gone is checked once, not once for each marked file.
  Mutex skip_lock_;
  std::unordered_map<const DuplicateGroup*, size_t> skip_ GUARDED_BY(skip_lock_);
  // Whether a kept file is as the scan saw it, or as this run left it after a link of its own.
  bool KeptUnchanged(const FileRecord& kept, const FileInfo& now);
  Mutex relinked_lock_;
  std::unordered_map<const FileRecord*, FileInfo> relinked_ GUARDED_BY(relinked_lock_);
  Mutex similar_lock_;  // one similarity computed at a time, with these pools
  std::unique_ptr<SimilarPools> similar_pools_ GUARDED_BY(similar_lock_);
};

}  // namespace quillane
