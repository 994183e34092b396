#include "engine/ParallelFor.h"

namespace quillane {

ParallelFor::ParallelFor(unsigned threads) {
  for (unsigned w = 1; w < threads; ++w)
    helpers_.emplace_back([this, w] { HelperLoop(w); });
}

ParallelFor::~ParallelFor() {
  {
    MutexLock guard(&lock_);
    stop_ = true;
  }
  wake_.SignalAll();
  for (std::thread& t : helpers_)
    t.join();
}

void ParallelFor::Work(unsigned worker) {
  for (;;) {
    size_t i = next_.fetch_add(1);
    if (i >= count_) return;
    (*body_)(i, worker);
  }
}

void ParallelFor::HelperLoop(unsigned worker) {
  uint64_t seen = 0;
  for (;;) {
    {
      MutexLock guard(&lock_);
      while (!stop_ && generation_ == seen)
        wake_.Wait(lock_);
      if (stop_) return;
      seen = generation_;
    }
    Work(worker);
    {
      MutexLock guard(&lock_);
      if (++reported_ == helpers_.size()) done_.SignalAll();
    }
  }
}

void ParallelFor::Run(size_t count, const std::function<void(size_t, unsigned)>& body) {
  if (count == 0) return;
  if (helpers_.empty() || count == 1) {
    for (size_t i = 0; i < count; ++i)
      body(i, 0);
    return;
  }
  Start(count, body);
  Finish();
}

void ParallelFor::Start(size_t count, const std::function<void(size_t, unsigned)>& body) {
  started_ = true;
  {
    MutexLock guard(&lock_);
    body_ = &body;
    next_.store(0);
    count_ = count;
    reported_ = 0;
    ++generation_;
  }
  wake_.SignalAll();
}

void ParallelFor::Finish() {
  if (!started_) return;
  started_ = false;
  Work(0);
  MutexLock guard(&lock_);
  // Every helper takes part in every loop, if only to find nothing left; waiting for all of them
  // means none is still inside this loop when the next one is set up.
  while (reported_ != helpers_.size())
    done_.Wait(lock_);
  count_ = 0;
  body_ = nullptr;
}

}  // namespace quillane
