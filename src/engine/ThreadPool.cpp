#include "engine/ThreadPool.h"

#include "engine/Mutex.h"

#include <thread>
#include <vector>

namespace quillane {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// One slot of the pool. The thread that owns it carries its generation; a slot that is given up
// gets a new generation, and the old thread, once its task returns, sees that and ends without
// touching the slot again. The fields marked "guarded" are guarded by the core's lock (which
// the analysis cannot follow from here).
struct WorkerSlot {
  Semaphore wake;
  int busy = 0;               // 0 idle, -1 reserved, 1 task assigned; guarded by the core's lock
  bool running = false;       // a task is running; guarded
  Clock::time_point started;  // when the running task started; guarded
  ThreadPool::Task task;      // handed over under the lock before Wake is released
  bool stop = false;          // the handed-over task is the stop request
  uint64_t generation = 0;    // guarded
  bool alive = false;         // a thread owns the slot; guarded
};

struct ThreadPool::Core {
  Core(Env& system, const Options& chosen) : env(system), options(chosen) {
    slots.reserve(options.max_workers);
    for (unsigned i = 0; i < options.max_workers; ++i)
      slots.push_back(std::make_unique<WorkerSlot>());
  }
  Env& env;
  const Options options;
  Mutex lock;
  CondVar changed;                           // a slot became idle or a thread ended
  Semaphore free;  // one release per task that returned
  std::vector<std::unique_ptr<WorkerSlot>> slots;
  unsigned started GUARDED_BY(lock) = 0;  // slots that have a thread
  unsigned threads GUARDED_BY(lock) = 0;  // threads started, replacements included
  unsigned given_up GUARDED_BY(lock) = 0;
};

namespace {

void WorkerLoop(std::shared_ptr<ThreadPool::Core> core, WorkerSlot* slot, uint64_t generation);

// Starts a thread on the slot. The slot is reserved for the caller's task.
void StartThread(const std::shared_ptr<ThreadPool::Core>& core, WorkerSlot& slot)
    REQUIRES(core->lock) {
  slot.busy = -1;
  slot.running = false;
  slot.alive = true;
  ++core->threads;
  std::thread(WorkerLoop, core, &slot, slot.generation).detach();
}

void WorkerLoop(std::shared_ptr<ThreadPool::Core> core, WorkerSlot* slot, uint64_t generation) {
  core->env.SetCurrentThreadPriority(core->options.priority);
  for (;;) {
    slot->wake.Acquire();
    ThreadPool::Task task;
    {
      MutexLock guard(&core->lock);
      if (slot->stop) {
        slot->stop = false;
        slot->busy = 0;
        slot->alive = false;
        core->changed.SignalAll();
        return;
      }
      task = std::move(slot->task);
      slot->running = true;
      slot->started = Clock::now();
    }
    try {
      task();
    } catch (...) {
      // A task that fails ends as if it had returned; its result is simply lost.
    }
    task = nullptr;
    {
      MutexLock guard(&core->lock);
      if (slot->generation != generation) return;  // given up meanwhile: the slot is not ours
      slot->running = false;
      slot->busy = 0;
      core->changed.SignalAll();
    }
    core->free.Release();
  }
}

// The first idle slot, reserved; -1 when there is none.
int TakeIdle(ThreadPool::Core& core) REQUIRES(core.lock) {
  for (unsigned i = 0; i < core.started; ++i) {
    if (core.slots[i]->busy == 0) {
      core.slots[i]->busy = -1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Gives up the first slot, from the front, whose task has run longer than the limit, as long
// as the slots met are busy; -1 when an idle slot or the end comes first.
int ReplaceHung(const std::shared_ptr<ThreadPool::Core>& core) REQUIRES(core->lock) {
  Clock::time_point now = Clock::now();
  for (unsigned i = 0; i < core->started; ++i) {
    WorkerSlot& slot = *core->slots[i];
    if (slot.busy == 0) return -1;
    if (slot.running && now - slot.started > core->options.hang_limit) {
      ++slot.generation;
      ++core->given_up;
      StartThread(core, slot);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Hand(ThreadPool::Core& core, int index, ThreadPool::Task task, bool stop) EXCLUDES(core.lock) {
  WorkerSlot& slot = *core.slots[static_cast<size_t>(index)];
  {
    MutexLock guard(&core.lock);
    slot.busy = 1;
    slot.task = std::move(task);
    slot.stop = stop;
  }
  slot.wake.Release();
}

}  // namespace

ThreadPool::ThreadPool(Env& env, const Options& options)
    : core_(std::make_shared<Core>(env, options)) {}

bool ThreadPool::Queue(Task task) {
  int index = -1;
  bool any_thread = false;
  {
    MutexLock guard(&core_->lock);
    if (core_->started < core_->options.max_workers) {
      index = static_cast<int>(core_->started++);
      StartThread(core_, *core_->slots[static_cast<size_t>(index)]);
    }
    any_thread = core_->started > 0;
  }
  while (index < 0 && any_thread) {
    if (core_->free.TryAcquireFor(core_->options.hang_limit)) {
      MutexLock guard(&core_->lock);
      index = TakeIdle(*core_);
      if (index < 0) continue;  // that slot was taken over meanwhile; wait for the next one
    } else if (core_->options.mode == Mode::Comparison) {
      MutexLock guard(&core_->lock);
      index = ReplaceHung(core_);
      break;
    }
  }
  if (index < 0) return false;
  Hand(*core_, index, std::move(task), false);
  return true;
}

ThreadPool::~ThreadPool() {
  Core& core = *core_;
  std::vector<int> idle;
  {
    MutexLock guard(&core.lock);
    auto any_busy = [&]() REQUIRES(core.lock) {
      for (unsigned i = 0; i < core.started; ++i)
        if (core.slots[i]->busy != 0) return true;
      return false;
    };
    if (core.options.mode == Mode::Transfer) {
      while (any_busy())
        core.changed.Wait(core.lock);
    } else {
      const Clock::time_point deadline = Clock::now() + core.options.hang_limit;
      while (any_busy() && core.changed.WaitUntil(core.lock, deadline)) {
      }
    }
    // Stop the idle workers; give up those still busy (their threads end after their tasks).
    for (unsigned i = 0; i < core.started; ++i) {
      WorkerSlot& slot = *core.slots[i];
      if (slot.busy == 0) {
        idle.push_back(static_cast<int>(i));
      } else {
        ++slot.generation;
        ++core.given_up;
        slot.alive = false;
      }
    }
  }
  for (int i : idle)
    Hand(core, i, nullptr, true);
  // Wait until every stopped worker has left the slot, so none runs pool code afterwards.
  MutexLock guard(&core.lock);
  auto any_alive = [&]() REQUIRES(core.lock) {
    for (int i : idle)
      if (core.slots[static_cast<size_t>(i)]->alive) return true;
    return false;
  };
  while (any_alive())
    core.changed.Wait(core.lock);
}

unsigned ThreadPool::Started() const {
  MutexLock guard(&core_->lock);
  return core_->threads;
}

unsigned ThreadPool::GivenUp() const {
  MutexLock guard(&core_->lock);
  return core_->given_up;
}

}  // namespace quillane
