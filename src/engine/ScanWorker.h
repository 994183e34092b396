// ScanWorker: the scan worker. One runs per scan: it prepares the folder list, drives the
// walker, preprocesses the records, runs the compare method of the options and leaves in the
// result exactly the records and groups found.
//
// Threads: Start runs Execute on a thread of its own; Pause, Resume, RequestStop, IsHeld,
// Finished and Counters may be called from any thread. Others touch records and groups only
// after Finished() (or on_ended).
#pragma once

#include <atomic>
#include <functional>
#include <stop_token>
#include <string_view>
#include <thread>

#include "engine/CompareMethods.h"
#include "engine/FolderWalker.h"
#include "engine/HashCache.h"
#include "engine/Mutex.h"
#include "engine/ScanOptions.h"
#include "engine/ScanProgress.h"
#include "engine/ScanResult.h"
#include "platform/Env.h"

namespace quillane {

// Files whose last change is younger than this when the scan starts are read, never taken from
// or put in the hash cache.
constexpr int64_t kCacheSettleSeconds = 2;

class ScanWorker {
 public:
  ScanWorker(ScanResult& results, const ScanOptions& options, FolderWalker& walker,
             Env& env = Env::Default());
  ~ScanWorker();  // waits for the worker
  ScanWorker(const ScanWorker&) = delete;
  ScanWorker& operator=(const ScanWorker&) = delete;

  // Called on the worker thread once Execute has ended (the end-of-scan notification).
  std::function<void()> on_ended;
  // A method to run instead of the options' (tests plug in their own).
  const MethodSteps* method_override = nullptr;
  // Hashes kept between scans; used when set and the options allow it.
  HashCache* cache = nullptr;

  // Runs Execute on a new thread at the options' priority level.
  void Start();
  // The whole scan, on the calling thread.
  void Execute();

  // Asks the worker to hold at its next pause point; it then waits without using the processor.
  void Pause();
  void Resume();
  bool IsPaused() const { return pause_requested_.load(); }
  // True while the worker is actually held.
  bool IsHeld() const { return held_.load(); }
  // Asks the scan to end as soon as it can: the walk, the preprocessing and the comparison all
  // watch this one token. A paused scan ends once it is resumed.
  void RequestStop() { stop_.request_stop(); }
  bool StopRequested() const { return stop_.stop_requested(); }
  std::stop_token StopToken() const { return stop_.get_token(); }
  bool Finished() const { return finished_.load(); }
  ScanCounters& Counters() { return counters_; }
  void Join();

  // The pause point of every loop of the scan.
  void CheckPause();
  // A line of the scan log, written only when the options ask for the log.
  void LogLine(std::string_view text);

 private:
  std::vector<ScanFolder> ReduceFolders();
  // Where the walk met several devices: a group's file met again through another mount (an
  // overlay and its lower folder) leaves the group, which keeps the name met first.
  void KeepOneNameOfEachFile();
  uint16_t SelfScanEntryFor(const SharedText& folder);
  void StartLog();

  ScanResult& results_;
  const ScanOptions& options_;
  FolderWalker& walker_;
  Env& env_;
  std::thread thread_;
  std::atomic<bool> pause_requested_{false};  // read without the lock at every check
  std::atomic<bool> held_{false};
  Mutex pause_lock_;
  CondVar resumed_;  // signalled when pause_requested_ turns false
  std::stop_source stop_;
  ScanCounters counters_;
  std::atomic<bool> finished_{false};

  // Entries with "Disable self-scan" set, as (path text, 1 + folder-list index); a folder that
  // lies under several belongs to the outermost.
  std::vector<std::pair<std::string, uint16_t>> self_scan_roots_;
  SharedText last_folder_;
  uint16_t last_self_scan_entry_ = 0;
  // CacheLocator and CacheCheck of every file listed, by ordinal, while the cache is used.
  LargeVector<std::pair<uint64_t, uint64_t>> cache_keys_;
};

}  // namespace quillane
