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
struct TWorkerSlot {
  std::binary_semaphore Wake{0};
  int Busy = 0;               // 0 idle, -1 reserved, 1 task assigned; guarded by the core's lock
  bool Running = false;       // a task is running; guarded
  Clock::time_point Started;  // when the running task started; guarded
  TThreadPool::TTask Task;    // handed over under the lock before Wake is released
  bool Stop = false;          // the handed-over task is the stop request
  uint64_t Generation = 0;    // guarded
  bool Alive = false;         // a thread owns the slot; guarded
};

struct TThreadPool::TCore {
  TCore(TEnv& env, const TOptions& options) : Env(env), Options(options) {
    Slots.reserve(options.MaxWorkers);
    for (unsigned i = 0; i < options.MaxWorkers; ++i)
      Slots.push_back(std::make_unique<TWorkerSlot>());
  }
  TEnv& Env;
  const TOptions Options;
  std::mutex Lock;
  std::condition_variable Changed;           // a slot became idle or a thread ended
  std::counting_semaphore<1 << 30> Free{0};  // one release per task that returned
  std::vector<std::unique_ptr<TWorkerSlot>> Slots;
  unsigned Started = 0;  // slots that have a thread
  unsigned Threads = 0;  // threads started, replacements included
  unsigned GivenUp = 0;
};

namespace {

void WorkerLoop(std::shared_ptr<TThreadPool::TCore> core, TWorkerSlot* slot, uint64_t generation);

// Starts a thread on the slot (under the lock). The slot is reserved for the caller's task.
void StartThread(const std::shared_ptr<TThreadPool::TCore>& core, TWorkerSlot& slot) {
  slot.Busy = -1;
  slot.Running = false;
  slot.Alive = true;
  ++core->Threads;
  std::thread(WorkerLoop, core, &slot, slot.Generation).detach();
}

void WorkerLoop(std::shared_ptr<TThreadPool::TCore> core, TWorkerSlot* slot, uint64_t generation) {
  core->Env.SetCurrentThreadPriority(core->Options.Priority);
  for (;;) {
    slot->Wake.acquire();
    TThreadPool::TTask task;
    {
      std::lock_guard<std::mutex> guard(core->Lock);
      if (slot->Stop) {
        slot->Stop = false;
        slot->Busy = 0;
        slot->Alive = false;
        core->Changed.notify_all();
        return;
      }
      task = std::move(slot->Task);
      slot->Running = true;
      slot->Started = Clock::now();
    }
    try {
      task();
    } catch (...) {
      // A task that fails ends as if it had returned; its result is simply lost.
    }
    task = nullptr;
    {
      std::lock_guard<std::mutex> guard(core->Lock);
      if (slot->Generation != generation) return;  // given up meanwhile: the slot is not ours
      slot->Running = false;
      slot->Busy = 0;
      core->Changed.notify_all();
    }
    core->Free.release();
  }
}

// The first idle slot, reserved; -1 when there is none (under the lock).
int TakeIdle(TThreadPool::TCore& core) {
  for (unsigned i = 0; i < core.Started; ++i) {
    if (core.Slots[i]->Busy == 0) {
      core.Slots[i]->Busy = -1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Gives up the first slot, from the front, whose task has run longer than the limit, as long
// as the slots met are busy; -1 when an idle slot or the end comes first (under the lock).
int ReplaceHung(const std::shared_ptr<TThreadPool::TCore>& core) {
  Clock::time_point now = Clock::now();
  for (unsigned i = 0; i < core->Started; ++i) {
    TWorkerSlot& slot = *core->Slots[i];
    if (slot.Busy == 0) return -1;
    if (slot.Running && now - slot.Started > core->Options.HangLimit) {
      ++slot.Generation;
      ++core->GivenUp;
      StartThread(core, slot);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Hand(TThreadPool::TCore& core, int index, TThreadPool::TTask task, bool stop) {
  TWorkerSlot& slot = *core.Slots[static_cast<size_t>(index)];
  {
    std::lock_guard<std::mutex> guard(core.Lock);
    slot.Busy = 1;
    slot.Task = std::move(task);
    slot.Stop = stop;
  }
  slot.Wake.release();
}

}  // namespace

TThreadPool::TThreadPool(TEnv& env, const TOptions& options)
    : core_(std::make_shared<TCore>(env, options)) {}

bool TThreadPool::Queue(TTask task) {
  TCore& core = *core_;
  int index = -1;
  {
    std::lock_guard<std::mutex> guard(core.Lock);
    if (core.Started < core.Options.MaxWorkers) {
      index = static_cast<int>(core.Started++);
      StartThread(core_, *core.Slots[static_cast<size_t>(index)]);
    }
  }
  while (index < 0 && core.Started > 0) {
    if (core.Free.try_acquire_for(core.Options.HangLimit)) {
      std::lock_guard<std::mutex> guard(core.Lock);
      index = TakeIdle(core);
      if (index < 0) continue;  // that slot was taken over meanwhile; wait for the next one
    } else if (core.Options.Mode == TMode::Comparison) {
      std::lock_guard<std::mutex> guard(core.Lock);
      index = ReplaceHung(core_);
      break;
    }
  }
  if (index < 0) return false;
  Hand(core, index, std::move(task), false);
  return true;
}

TThreadPool::~TThreadPool() {
  TCore& core = *core_;
  std::unique_lock<std::mutex> guard(core.Lock);
  auto anyBusy = [&] {
    for (unsigned i = 0; i < core.Started; ++i)
      if (core.Slots[i]->Busy != 0) return true;
    return false;
  };
  if (core.Options.Mode == TMode::Transfer)
    core.Changed.wait(guard, [&] { return !anyBusy(); });
  else
    core.Changed.wait_for(guard, core.Options.HangLimit, [&] { return !anyBusy(); });
  // Stop the idle workers; give up those still busy (their threads end after their tasks).
  std::vector<int> idle;
  for (unsigned i = 0; i < core.Started; ++i) {
    TWorkerSlot& slot = *core.Slots[i];
    if (slot.Busy == 0) {
      idle.push_back(static_cast<int>(i));
    } else {
      ++slot.Generation;
      ++core.GivenUp;
      slot.Alive = false;
    }
  }
  guard.unlock();
  for (int i : idle)
    Hand(core, i, nullptr, true);
  guard.lock();
  // Wait until every stopped worker has left the slot, so none runs pool code afterwards.
  core.Changed.wait(guard, [&] {
    for (int i : idle)
      if (core.Slots[static_cast<size_t>(i)]->Alive) return false;
    return true;
  });
}

unsigned TThreadPool::Started() const {
  std::lock_guard<std::mutex> guard(core_->Lock);
  return core_->Threads;
}

unsigned TThreadPool::GivenUp() const {
  std::lock_guard<std::mutex> guard(core_->Lock);
  return core_->GivenUp;
}

}  // namespace quillane
