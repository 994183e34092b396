// A fixed set of helper threads that run the iterations of one loop at a time; the calling thread
// takes part too. Used to read and hash files on several processors while the result stays
// independent of which thread did what.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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
  unsigned Threads() const { return static_cast<unsigned>(helpers_.size()) + 1; }

 private:
  void HelperLoop(unsigned worker);
  void Work(unsigned worker);

  std::vector<std::thread> helpers_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t, unsigned)>* body_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t reported_ = 0;  // helpers done with the current loop
  uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace quillane
