// The process-wide stop flag of a scan. The user (stop command, Ctrl+C) sets it; the scan worker
// clears it when it starts and tests it in every loop. A lock-free atomic store is also safe from
// a signal handler.
#pragma once

#include <atomic>

namespace quillane {

inline std::atomic<bool> abort_requested{false};

}  // namespace quillane
