// A mutex, its scoped lock and a condition variable that clang's thread-safety analysis
// understands (the standard library's carry no annotations): members marked GUARDED_BY(mutex_)
// may only be touched with the mutex held, and the build checks it.
#pragma once

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>

#include "engine/ThreadAnnotations.h"

namespace quillane {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the caller holds the mutex (checked by nothing at run time).
  void AssertHeld() ASSERT_CAPABILITY(this) {}

 private:
  friend class CondVar;
  std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() RELEASE() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mutex_;
};

// Each wait is given the mutex the caller holds; it is released while the caller is blocked and
// held again when the wait returns. Callers test their condition in a loop (wake-ups may be
// spurious).
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  // False when the deadline passed.
  template <typename Clock, typename Duration>
  bool WaitUntil(Mutex& mutex, std::chrono::time_point<Clock, Duration> deadline) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    bool woken = cv_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return woken;
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

// A counting semaphore over the two above. The standard library's semaphores wait through a
// shared table of condition variables where the system has no futex (MinGW's runtime, on
// Windows), and there a release can be lost: a pool's worker then sleeps for ever.
class Semaphore {
 public:
  explicit Semaphore(int64_t initial = 0) : count_(initial) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void Release() {
    MutexLock guard(&mutex_);
    ++count_;
    available_.Signal();
  }
  void Acquire() {
    MutexLock guard(&mutex_);
    while (count_ == 0)
      available_.Wait(mutex_);
    --count_;
  }
  // False when nothing was released within the time.
  template <typename Rep, typename Period>
  bool TryAcquireFor(std::chrono::duration<Rep, Period> time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    MutexLock guard(&mutex_);
    while (count_ == 0)
      if (!available_.WaitUntil(mutex_, deadline) && count_ == 0) return false;
    --count_;
    return true;
  }

 private:
  Mutex mutex_;
  CondVar available_;
  int64_t count_ GUARDED_BY(mutex_);
};

}  // namespace quillane
