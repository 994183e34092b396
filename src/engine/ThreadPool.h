// ThreadPool: a fixed number of worker threads that take tasks straight from the thread that
// queues them; there is no task queue. Queue waits for a free worker.
//
// Two modes:
// - Comparison: when no worker has become free for the hang limit (10 s by default), a worker
//   whose task has run longer than that is given up (its thread is left to finish on its own and
//   then ends; its slot gets a fresh thread) and the new task runs there; when no task has run
//   that long, the new task is dropped. A given-up task keeps running, so tasks must own or
//   share everything they touch and report their result through something they share with the
//   caller, which ignores results that come too late.
// - Transfer: every task runs to its end; Queue waits as long as it takes; nothing is dropped.
//
// Threads: Queue and the destructor are called from one thread (the owner). The pool's own state
// is shared with its threads, so a given-up thread may outlive the pool object safely.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/Env.h"

namespace quillane {

class ThreadPool {
 public:
  using Task = std::function<void()>;
  enum class Mode { Comparison, Transfer };
  struct Options {
    unsigned max_workers = 1;
    int priority = 3;  // levels 0-6 (idle ... time-critical)
    Mode mode = Mode::Comparison;
    std::chrono::milliseconds hang_limit{10000};
  };

  // Starts no thread yet. env must outlive the pool's threads.
  ThreadPool(Env& env, const Options& options);
  // Comparison mode: waits up to the hang limit for running tasks, then gives up those still
  // running. Transfer mode: waits for every task. Then stops every worker.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Hands the task to a worker, starting one while fewer than the maximum exist. Returns false
  // when the task was dropped (comparison mode only).
  bool Queue(Task task);
  // Number of worker threads started so far (a replaced worker counts once).
  unsigned Started() const;
  // Number of tasks given up so far.
  unsigned GivenUp() const;

  // The state the pool shares with its threads (defined in the implementation).
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quillane
