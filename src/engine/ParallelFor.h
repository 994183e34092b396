// A fixed set of helper threads that run the iterations of one loop at a time; the calling thread
// takes part too. Used to read and hash files on several processors while the result stays
// independent of which thread did what.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "engine/Mutex.h"

namespace quillane {

class ParallelFor {
 public:
  // threads counts the caller: 1 runs everything on the calling thread.
  explicit ParallelFor(unsigned threads);
  ~ParallelFor();
  ParallelFor(const ParallelFor&) = delete;
  ParallelFor& operator=(const ParallelFor&) = delete;

  // Calls body(i, worker) for every i in [0, count), worker being 0 .. Threads() - 1 and unique
  // among the calls running at one time; returns when all calls have returned.
  void Run(size_t count, const std::function<void(size_t, unsigned)>& body);
  // Run in two halves: Start hands the loop to the helper threads and returns at once; Finish
  // takes part in what is left on the calling thread (as worker 0) and returns when every call
  // has returned. body must live until Finish, which must come before the next loop; without
  // helpers, Finish runs the whole loop. Finish without a Start does nothing.
  void Start(size_t count, const std::function<void(size_t, unsigned)>& body);
  void Finish();
  unsigned Threads() const { return static_cast<unsigned>(helpers_.size()) + 1; }

 private:
  void HelperLoop(unsigned worker);
  void Work(unsigned worker);

  std::vector<std::thread> helpers_;
  Mutex lock_;
  CondVar wake_;
  CondVar done_;
  // Set under the lock before a loop's generation is announced, and read by the helpers only
  // after they have seen it (and by the caller): stable while the loop runs.
  const std::function<void(size_t, unsigned)>* body_ = nullptr;
  size_t count_ = 0;
  bool started_ = false;  // a loop was started and not finished; the caller's own
  std::atomic<size_t> next_{0};
  size_t reported_ GUARDED_BY(lock_) = 0;  // helpers done with the current loop
  uint64_t generation_ GUARDED_BY(lock_) = 0;
  bool stop_ GUARDED_BY(lock_) = false;
};

}  // namespace quillane
