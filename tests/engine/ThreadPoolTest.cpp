/*
 * Runs the pool with real threads and short limits. In Comparison mode a worker that hangs past
 * the limit can be given up and replaced; in Transfer mode tasks run to their end. What the tasks
 * touch is held by shared pointers captured by value, because a given-up task may outlive the pool
 * and the test's block. Several results are read after that block, once the destructor has waited
 * for the tasks.
 */
#include "engine/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace quillane {
namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until the test opens it.
struct Gate {
  std::promise<void> promise;
  // Built from promise, so promise must be declared before it; a shared future lets several tasks
  // wait at one gate.
  std::shared_future<void> future = promise.get_future().share();
  // May be called once for a gate: a second set_value throws std::future_error.
  void Open() { promise.set_value(); }
};

ThreadPool::Options Options(unsigned workers, ThreadPool::Mode mode,
                            std::chrono::milliseconds hang) {
  ThreadPool::Options o;
  o.max_workers = workers;
  o.mode = mode;
  o.hang_limit = hang;
  return o;
}

TEST(ThreadPoolTest, AnIdlePoolStartsNoThread) {
  ThreadPool pool(Env::Default(), Options(4, ThreadPool::Mode::Comparison, 10000ms));
  EXPECT_EQ(pool.Started(), 0u);
}

TEST(ThreadPoolTest, AFifthTaskWaitsForAFreeWorker) {
  auto gates = std::make_shared<std::array<Gate, 4>>();
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto fifth_thread = std::make_shared<std::thread::id>();
  auto first_threads = std::make_shared<std::array<std::thread::id, 4>>();
  {
    ThreadPool pool(Env::Default(), Options(4, ThreadPool::Mode::Comparison, 10000ms));
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(pool.Queue([gates, first_threads, i] {
        (*first_threads)[static_cast<size_t>(i)] = std::this_thread::get_id();
        (*gates)[static_cast<size_t>(i)].future.wait();
      }));
    }
    EXPECT_EQ(pool.Started(), 4u);
    // Queue blocks while no worker is free, so it runs on another thread and the test can watch it
    // wait.
    auto fifth = std::async(std::launch::async, [&] {
      return pool.Queue([ran, fifth_thread] {
        *fifth_thread = std::this_thread::get_id();
        ran->fetch_add(1);
      });
    });
    EXPECT_EQ(fifth.wait_for(100ms), std::future_status::timeout);  // no worker is free
    (*gates)[2].Open();
    EXPECT_TRUE(fifth.get());
    // Without this the destructor would wait out the 10 s limit for the three workers still at
    // their gates.
    for (int i : {0, 1, 3})
      (*gates)[static_cast<size_t>(i)].Open();
  }
  EXPECT_EQ(ran->load(), 1);
  EXPECT_EQ(*fifth_thread, (*first_threads)[2]);  // it ran on the worker that became free
}

TEST(ThreadPoolTest, HungWorkersAreGivenUpAndReplaced) {
  auto release = std::make_shared<Gate>();
  auto finished = std::make_shared<std::atomic<int>>(0);
  auto ran_fifth = std::make_shared<std::atomic<bool>>(false);
  {
    ThreadPool pool(Env::Default(), Options(4, ThreadPool::Mode::Comparison, 100ms));
    for (int i = 0; i < 4; ++i)
      pool.Queue([release, finished] {
        release->future.wait();
        finished->fetch_add(1);
      });
    std::this_thread::sleep_for(20ms);
    // The tasks were queued at least 20 ms earlier, yet a full 100 ms is expected from here: the
    // wait counts from this call to Queue, not from the start of a task.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pool.Queue([ran_fifth] { ran_fifth->store(true); }));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 2000ms);
    EXPECT_EQ(pool.GivenUp(), 1u);
    EXPECT_EQ(pool.Started(), 5u);  // a fresh thread took the given-up slot
    for (int i = 0; i < 100 && !ran_fifth->load(); ++i)
      std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(ran_fifth->load());
  }                 // the destructor gives up the three others after the limit
  release->Open();  // the given-up tasks now end on their own threads
  for (int i = 0; i < 200 && finished->load() < 4; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished->load(), 4);
}

TEST(ThreadPoolTest, TransferModeRunsEveryTaskToItsEnd) {
  auto done = std::make_shared<std::atomic<int>>(0);
  {
    // Tasks of 20 ms overrun the 5 ms limit, which must not cost a worker in this mode.
    ThreadPool pool(Env::Default(), Options(2, ThreadPool::Mode::Transfer, 5ms));
    for (int i = 0; i < 10; ++i)
      EXPECT_TRUE(pool.Queue([done] {
        std::this_thread::sleep_for(20ms);
        done->fetch_add(1);
      }));
    EXPECT_EQ(pool.GivenUp(), 0u);
  }
  EXPECT_EQ(done->load(), 10);
}

TEST(ThreadPoolTest, ATaskThatThrowsDoesNotStopItsWorker) {
  auto done = std::make_shared<std::atomic<int>>(0);
  {
    ThreadPool pool(Env::Default(), Options(1, ThreadPool::Mode::Transfer, 1000ms));
    // The exception has to be caught inside the pool: if it left the thread's function,
    // std::terminate would end the whole test program.
    pool.Queue([] { throw std::runtime_error("failed"); });
    pool.Queue([done] { done->fetch_add(1); });
  }
  EXPECT_EQ(done->load(), 1);
}

}  // namespace
}  // namespace quillane
