// ScanWorker: the scan worker. One runs per scan: it prepares the folder list, drives the
// enumerator, preprocesses the records, runs the compare method of "FindMode" and leaves in the
// controller exactly the records and groups of the result.
//
// Threads: Start runs Execute on a thread of its own; Pause, Resume, Terminate, IsHeld and
// Finished may be called from any thread. Observers read the controller's Phase, Progress and
// FileCount; they touch records and groups only after Finished() (or OnTerminate).
#pragma once

#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

#include "engine/CompareMethods.h"
#include "engine/FolderWalker.h"
#include "engine/ScanResult.h"
#include "engine/Settings.h"
#include "platform/Env.h"

namespace quillane {

class ScanWorker {
 public:
  ScanWorker(ScanResult& finder, const Settings& settings, FolderWalker& enumerator,
             Env& env = Env::Default());
  ~ScanWorker();  // waits for the worker
  ScanWorker(const ScanWorker&) = delete;
  ScanWorker& operator=(const ScanWorker&) = delete;

  // Called on the worker thread once Execute has ended (the end-of-scan notification).
  std::function<void()> on_terminate;
  // A method to run instead of the one "FindMode" names (tests plug in their own).
  const MethodSteps* method_override = nullptr;

  // Runs Execute on a new thread at the priority level of "Priority".
  void Start();
  // The whole scan, on the calling thread.
  void Execute();

  // Asks the worker to hold at its next pause point; it then waits without using the processor.
  void Pause();
  void Resume();
  bool IsPaused() const { return pause_requested_.load(); }
  // True while the worker is actually held.
  bool IsHeld() const { return held_.load(); }
  // Asks the worker to end as soon as it can (the program is closing, or a compare loop saw the
  // stop flag).
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  bool Finished() const { return finished_.load(); }
  void WaitFor();

  // The pause point of every loop of the scan.
  void CheckPause();
  // A line of the scan log, written only when "EnableLog" is on.
  void LogLine(std::string_view text);

 private:
  std::vector<ScanFolder> ReduceFolders();
  uint16_t SelfScanEntryFor(const SharedText& folder);
  void StartLog();

  ScanResult& finder_;
  const Settings& settings_;
  FolderWalker& enumerator_;
  Env& env_;
  std::thread thread_;
  std::atomic<bool> pause_requested_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};

  // Entries with "Disable self-scan" set, as (path text, 1 + folder-list index); a folder that
  // lies under several belongs to the outermost.
  std::vector<std::pair<std::string, uint16_t>> self_scan_roots_;
  SharedText last_folder_;
  uint16_t last_self_scan_entry_ = 0;
};

}  // namespace quillane
