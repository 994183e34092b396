// ScanSession: a scan as a front end drives it. The window and the command line start a scan
// with a request, pause, resume or cancel it, read its progress from any thread, and take the
// result once it has ended; the steps that end every scan (ordering, the export list, marking
// by the rule, dropping groups of one file, the hash cache's writing and its notice) are the
// session's Finish, so both front ends share them in one order.
//
// Threads: Start, Wait, Finish and the destructor belong to the front end's thread. Pause,
// Resume, Cancel, Running, Paused, Cancelled, Progress and WaitFor may be called from any
// thread (on_ended too). The result, the walker's lists of skipped folders and the request belong
// to the front end's thread once Running() is false (on_ended has then been called, on the worker's
// thread). Destroying a session cancels a running scan and waits for its worker, so closing a
// window in the middle of a scan never hangs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/FolderWalker.h"
#include "engine/Mutex.h"
#include "engine/ScanOptions.h"
#include "engine/ScanProgress.h"
#include "engine/ScanResult.h"
#include "engine/ScanWorker.h"
#include "engine/Status.h"
#include "marking/MarkingOptions.h"
#include "persistence/HashCacheFile.h"
#include "platform/Env.h"

namespace quillane {

struct ScanRequest {
  FolderList folders;
  ScanOptions scan;  // the session keeps its own copy for the whole scan
  MarkingOptions marking;
  // Mark every group by the marking rule when the scan has ended (not after a cancelled one).
  bool auto_check = false;
  // Order groups and files when the scan has ended.
  std::optional<SortColumn> sort_column;
  bool sort_descending = false;
  // ";"-separated files (".csv", ".xml", ".qwpj") written when the scan has ended.
  std::string export_list;
  // The export list is written from the scan alone, before the rule marks the groups (the
  // window's order); otherwise after the marks and the drop of single-file groups.
  bool export_before_marks = false;
};

// How a scan ended.
struct ScanEnd {
  bool cancelled = false;
  Status exported;           // writing the export list
  std::string cache_notice;  // what went wrong with the hash cache, or ""
};

class ScanSession {
 public:
  explicit ScanSession(Env& env = Env::Default());
  ~ScanSession();
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // Called on the worker's thread when a scan has ended (finished or cancelled), before
  // Running() turns false and the waits return; it must not wait for the session itself.
  std::function<void()> on_ended;

  // Starts a scan on a thread of its own; the result of an earlier scan is discarded. A method
  // override (tests plug in their own) replaces the request's compare method.
  void Start(ScanRequest request, const MethodSteps* method_override = nullptr);
  void Pause();
  void Resume();
  // Asks the scan to end as soon as it can; a paused scan ends too.
  void Cancel();
  bool Running() const { return running_.load(); }
  bool Paused() const;
  bool Cancelled() const;
  // Waits until the worker has ended.
  void Wait();
  // Waits at most this long; true once the scan has ended.
  bool WaitFor(std::chrono::milliseconds time);

  // The progress at this moment; cheap, from any thread.
  ScanProgress Progress() const;

  // The end of a scan, after Wait, in this order: the groups ordered by the request's column,
  // the export list (first when export_before_marks), the marks of the rule (when asked and not
  // cancelled), groups left with one file dropped (when the marking options say so), the export
  // list (otherwise); the phase is then Done. show, when given, sees the final result while the
  // hash cache writes what the scan computed (the command line prints there); Finish then waits
  // for the cache and takes its notice, so the next scan finds what this one kept.
  ScanEnd Finish(const std::function<void(const ScanResult&)>& show = {});

  ScanResult& Result() { return result_; }
  const FolderWalker& Walker() const { return walker_; }
  const ScanRequest& Request() const { return request_; }

 private:
  using Clock = std::chrono::steady_clock;

  // The current worker. Only Start replaces it, on the front end's thread, after the old one
  // has ended; so that thread may use it without the lock.
  ScanWorker* Worker() const;

  // The hash cache as the scan worker sees it: the file is opened on a thread of its own while
  // the walk runs, and the worker's first lookup waits for it.
  class OpeningCache final : public HashCache {
   public:
    explicit OpeningCache(ScanSession& session) : session_(session) {}
    void Find(std::span<const HashCacheKey> keys, HashCacheHits& found) override;
    void Keep(HashCacheBatch batch) override;
    void WriteNow() override;

   private:
    ScanSession& session_;
  };

  // What went wrong with the hash cache, each problem once: a cache that cannot be used (the
  // scan then reads every file), or a damaged one set aside. "" when there is nothing new.
  std::string TakeCacheNotice();
  // Waits until the hash cache has written what the scans kept.
  void FlushCache();

  // Starts opening the cache, once per session.
  void OpenCache();
  // Waits until the cache is open, or known to be unusable (nullptr); cache_ and cache_notice_
  // are read only after this. Any thread.
  HashCacheFile* OpenedCache();

  Env& env_;
  // Opened by the first scan that uses it; outlives every worker.
  std::unique_ptr<HashCacheFile> cache_;
  bool cache_tried_ = false;
  std::string cache_notice_;
  Mutex open_mutex_;
  std::thread opener_ GUARDED_BY(open_mutex_);
  OpeningCache opening_cache_{*this};
  bool cache_problem_told_ = false;
  ScanRequest request_;
  ScanResult result_;
  FolderWalker walker_;
  std::atomic<bool> running_{false};

  mutable Mutex mutex_;
  CondVar ended_changed_;
  std::unique_ptr<ScanWorker> worker_ GUARDED_BY(mutex_);
  bool ended_ GUARDED_BY(mutex_) = true;
  Clock::time_point started_ GUARDED_BY(mutex_);
  Clock::time_point stopped_ GUARDED_BY(mutex_);
};

// The file that lists the folders a scan skipped: "QWPJ_SkippedFolders.txt" in the user's
// documents folder.
std::string SkippedFoldersFilePath(Env& env);
// Writes a line "Skipped (SYS): " + folder for each protected folder the walk skipped, then
// "Skipped (Filter): " + folder for each the filter skipped, lines ending with CR LF, replacing
// the file. Nothing is written (and false returned in wrote) when no folder was skipped.
Status WriteSkippedFolders(const FolderWalker& walker, Env& env, const std::string& path,
                           bool& wrote);

}  // namespace quillane
