// How far a scan has come: the counters the scan worker updates, a copy of them that any thread
// may take, and the texts a progress display shows for them (the main window's status bar and
// the command line's progress line show the same).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace quillane {

enum class ScanPhase : int8_t {
  Idle = -1,
  Listing = 0,        // walking the folders
  Preprocessing = 1,  // reading what the method needs before it compares
  Comparing = 2,
  Results = 3,  // the method is done; the results are being prepared
  Done = 4,
};

// Updated by the scan worker (and the compare methods' helpers), read by anyone without locks:
// one writer per value, and a stale read is harmless.
struct ScanCounters {
  std::atomic<ScanPhase> phase{ScanPhase::Idle};
  // Preprocessing: records done; Comparing: percent done (as the method counts it).
  std::atomic<int32_t> progress{0};
  // Records listed so far while listing, then the number of records.
  std::atomic<int32_t> file_count{0};
  // Where the method reads content: bytes read, and at most how many it may read in all.
  std::atomic<uint64_t> bytes_done{0};
  std::atomic<uint64_t> bytes_total{0};
  // Pairs whose similarity was computed (for measurements).
  std::atomic<uint64_t> compared_pairs{0};

  void Reset();
};

// The counters at one moment.
struct ScanProgress {
  ScanPhase phase = ScanPhase::Idle;
  int32_t progress = 0;
  int32_t file_count = 0;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;
  std::chrono::milliseconds elapsed{0};
  bool paused = false;
  bool stopping = false;

  static ScanProgress Of(const ScanCounters& counters);
};

struct ScanProgressView {
  std::string status;  // "" when the phase shows no text
  int percent = -1;    // -1 when the phase has no percentage
};

ScanProgressView DescribeScanProgress(ScanPhase phase, int progress, int file_count);

}  // namespace quillane
