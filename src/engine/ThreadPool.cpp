#include "engine/ThreadPool.h"

#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace quillane {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// One slot of the pool. The thread that owns it carries its generation; a slot that is given up
// gets a new generation, and the old thread, once its task returns, sees that and ends without
// touching the slot again.
struct WorkerSlot {
  std::binary_semaphore wake{0};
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
  std::mutex lock;
  std::condition_variable changed;           // a slot became idle or a thread ended
  std::counting_semaphore<1 << 30> free{0};  // one release per task that returned
  std::vector<std::unique_ptr<WorkerSlot>> slots;
  unsigned started = 0;  // slots that have a thread
  unsigned threads = 0;  // threads started, replacements included
  unsigned given_up = 0;
};

namespace {

void WorkerLoop(std::shared_ptr<ThreadPool::Core> core, WorkerSlot* slot, uint64_t generation);

// Starts a thread on the slot (under the lock). The slot is reserved for the caller's task.
void StartThread(const std::shared_ptr<ThreadPool::Core>& core, WorkerSlot& slot) {
  slot.busy = -1;
  slot.running = false;
  slot.alive = true;
  ++core->threads;
  std::thread(WorkerLoop, core, &slot, slot.generation).detach();
}

void WorkerLoop(std::shared_ptr<ThreadPool::Core> core, WorkerSlot* slot, uint64_t generation) {
  core->env.SetCurrentThreadPriority(core->options.priority);
  for (;;) {
    slot->wake.acquire();
    ThreadPool::Task task;
    {
      std::lock_guard<std::mutex> guard(core->lock);
      if (slot->stop) {
        slot->stop = false;
        slot->busy = 0;
        slot->alive = false;
        core->changed.notify_all();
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
      std::lock_guard<std::mutex> guard(core->lock);
      if (slot->generation != generation) return;  // given up meanwhile: the slot is not ours
      slot->running = false;
      slot->busy = 0;
      core->changed.notify_all();
    }
    core->free.release();
  }
}

// The first idle slot, reserved; -1 when there is none (under the lock).
int TakeIdle(ThreadPool::Core& core) {
  for (unsigned i = 0; i < core.started; ++i) {
    if (core.slots[i]->busy == 0) {
      core.slots[i]->busy = -1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Gives up the first slot, from the front, whose task has run longer than the limit, as long
// as the slots met are busy; -1 when an idle slot or the end comes first (under the lock).
int ReplaceHung(const std::shared_ptr<ThreadPool::Core>& core) {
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

void Hand(ThreadPool::Core& core, int index, ThreadPool::Task task, bool stop) {
  WorkerSlot& slot = *core.slots[static_cast<size_t>(index)];
  {
    std::lock_guard<std::mutex> guard(core.lock);
    slot.busy = 1;
    slot.task = std::move(task);
    slot.stop = stop;
  }
  slot.wake.release();
}

}  // namespace

ThreadPool::ThreadPool(Env& env, const Options& options)
    : core_(std::make_shared<Core>(env, options)) {}

bool ThreadPool::Queue(Task task) {
  Core& core = *core_;
  int index = -1;
  {
    std::lock_guard<std::mutex> guard(core.lock);
    if (core.started < core.options.max_workers) {
      index = static_cast<int>(core.started++);
      StartThread(core_, *core.slots[static_cast<size_t>(index)]);
    }
  }
  while (index < 0 && core.started > 0) {
    if (core.free.try_acquire_for(core.options.hang_limit)) {
      std::lock_guard<std::mutex> guard(core.lock);
      index = TakeIdle(core);
      if (index < 0) continue;  // that slot was taken over meanwhile; wait for the next one
    } else if (core.options.mode == Mode::Comparison) {
      std::lock_guard<std::mutex> guard(core.lock);
      index = ReplaceHung(core_);
      break;
    }
  }
  if (index < 0) return false;
  Hand(core, index, std::move(task), false);
  return true;
}

ThreadPool::~ThreadPool() {
  Core& core = *core_;
  std::unique_lock<std::mutex> guard(core.lock);
  auto any_busy = [&] {
    for (unsigned i = 0; i < core.started; ++i)
      if (core.slots[i]->busy != 0) return true;
    return false;
  };
  if (core.options.mode == Mode::Transfer)
    core.changed.wait(guard, [&] { return !any_busy(); });
  else
    core.changed.wait_for(guard, core.options.hang_limit, [&] { return !any_busy(); });
  // Stop the idle workers; give up those still busy (their threads end after their tasks).
  std::vector<int> idle;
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
  guard.unlock();
  for (int i : idle)
    Hand(core, i, nullptr, true);
  guard.lock();
  // Wait until every stopped worker has left the slot, so none runs pool code afterwards.
  core.changed.wait(guard, [&] {
    for (int i : idle)
      if (core.slots[static_cast<size_t>(i)]->alive) return false;
    return true;
  });
}

unsigned ThreadPool::Started() const {
  std::lock_guard<std::mutex> guard(core_->lock);
  return core_->threads;
}

unsigned ThreadPool::GivenUp() const {
  std::lock_guard<std::mutex> guard(core_->lock);
  return core_->given_up;
}

}  // namespace quillane
