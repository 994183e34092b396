// A Env for tests: forwards to the real system and injects the faults a test asks for.
#pragma once

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/Env.h"

namespace quillane::test {

class FaultEnv : public EnvWrapper {
 public:
  FaultEnv() : EnvWrapper(Env::Default()) {}

  // Folders whose listing fails with EACCES, as if unreadable.
  std::set<std::string> unlistable_folders;
  // Folders whose entries cannot be reached (EACCES), as if their permissions had been taken
  // away after the scan.
  std::set<std::string> locked_folders;
  // Files whose opening fails with EACCES.
  std::set<std::string> unopenable_files;
  // Files whose reads fail with EIO at or beyond this offset.
  std::map<std::string, int64_t> fail_reads_from;
  // Called before a file is opened for reading (for example to change or delete it).
  std::function<void(const std::string&)> before_open_for_reading;
  // Called before a folder is opened for listing.
  std::function<void(const std::string&)> before_open_folder;
  // When not empty: the documents folder.
  std::string documents;
  // When not empty: the XDG config home (so that tests never touch the user's own settings).
  std::string config_home;
  // When not empty: the XDG data home (and so the home trash).
  std::string data_home;
  // When not empty: the cache folder (the hash cache's home).
  std::string cache_home;
  // The runtime folder (where an action run's lock is held); none when empty.
  std::string runtime_home;
  // Asked before each file action: an errno to fail it with, or 0. The operations: "delete",
  // "rmdir", "rename" (no replace; the target's path), "rename-replace", "symlink", "hardlink"
  // (the new name), "clone" (the file whose blocks are to be shared), "create" (a
  // file written through a temporary), "append" (path and bytes so far), "commit", "trash",
  // "folders" (creating folders), "open-folder" (a folder handle), "lock".
  std::function<int(const std::string& operation, const std::string& path)> fail;
  // Called on what the system says of a file (Stat, a folder's StatEntry and listing, an open
  // file's Info) with the file's path, to change it (from any thread): a mount that shows files under other device numbers.
  std::function<void(const std::string& path, FileInfo& info)> alter_info;
  // When at least 0: a clone shares this many bytes of a file and then fails with EIO.
  int64_t clone_stops_after = -1;
  // When at least 0: the free space reported for every folder.
  int64_t free = -1;
  // When above 0: the number of logical processors reported.
  unsigned processors = 0;
  // Local time is UTC, so that date texts do not depend on the machine's time zone.
  bool local_is_utc = true;
  // When not 0: the clock's time (seconds since 1970 UTC).
  int64_t now = 0;

  // Every path opened for reading, in order, and every (path, offset) read.
  std::vector<std::string> Opened() const {
    std::lock_guard<std::mutex> guard(lock_);
    return opened_;
  }
  std::map<std::pair<std::string, uint64_t>, int> Reads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
  }

  int OpenFolderHandle(const std::string& p, std::unique_ptr<FolderHandle>& f) override;
  int OpenFolder(const std::string& p, std::unique_ptr<FolderListing>& l) override;
  int OpenForReading(const std::string& p, std::unique_ptr<ReadableFile>& f) override;
  int Stat(const std::string& p, bool follow, FileInfo& i) override {
    if (Locked(p)) return EACCES;
    int err = Target().Stat(p, follow, i);
    if (err == 0 && alter_info) alter_info(p, i);
    return err;
  }
  std::vector<std::string> UserDataFolders() override {
    std::vector<std::string> folders = Target().UserDataFolders();
    if (folders.size() < 3) folders.resize(3);
    if (!config_home.empty()) folders[0] = config_home;
    if (!data_home.empty()) folders[1] = data_home;
    if (!cache_home.empty()) folders[2] = cache_home;
    return folders;
  }
  std::string CacheFolder() override {
    return cache_home.empty() ? Target().CacheFolder() : cache_home;
  }
  // The runtime folder is the test's own: none unless set (the cache folder then serves).
  std::string RuntimeFolder() override { return runtime_home; }
  int RenameNoReplace(const std::string& f, const std::string& t) override {
    if (int e = Check("rename", t); e != 0) return e;
    return Target().RenameNoReplace(f, t);
  }
  int MoveToTrash(const std::string& p, const std::string& h) override {
    if (int e = Check("trash", p); e != 0) return e;
    return Target().MoveToTrash(p, h);
  }
  int CreateFolders(const std::string& p) override {
    if (int e = Check("folders", p); e != 0) return e;
    return Target().CreateFolders(p);
  }
  int FreeSpace(const std::string& p, int64_t& b) override {
    if (free >= 0) {
      b = free;
      return 0;
    }
    return Target().FreeSpace(p, b);
  }
  int CreateAtomicFile(const std::string& p, std::unique_ptr<AtomicFile>& f) override;
  int LockFile(const std::string& p, std::unique_ptr<FileLock>& l) override {
    if (int e = Check("lock", p); e != 0) return e;
    return Target().LockFile(p, l);
  }
  int TryLockFile(const std::string& p, std::unique_ptr<FileLock>& l) override {
    if (int e = Check("lock", p); e != 0) return e;
    return Target().TryLockFile(p, l);
  }
  std::string DocumentsFolder() override {
    return documents.empty() ? Target().DocumentsFolder() : documents;
  }
  unsigned LogicalProcessors() override {
    return processors > 0 ? processors : Target().LogicalProcessors();
  }
  CalendarTime LocalTime(int64_t t) override;
  int64_t NowUtc() override { return now != 0 ? now : Target().NowUtc(); }
  void SetCurrentThreadPriority(int) override {}

 private:
  class FaultReadableFile;
  class FaultAtomicFile;
  class FaultFolder;
  class FaultListing;
  int OpenForReadingChecked(const std::string& p, std::unique_ptr<ReadableFile>& f,
                            const std::function<int(std::unique_ptr<ReadableFile>&)>& open);
  bool Locked(const std::string& path) const {
    for (const std::string& f : locked_folders)
      if (path.size() > f.size() && path.compare(0, f.size(), f) == 0) return true;
    return false;
  }
  int Check(const std::string& operation, const std::string& path) {
    return fail ? fail(operation, path) : 0;
  }
  mutable std::mutex lock_;
  std::vector<std::string> opened_;
  std::map<std::pair<std::string, uint64_t>, int> reads_;
};

}  // namespace quillane::test
