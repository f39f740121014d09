// The pool runs every task exactly once, on the caller's scope only, and
// several host threads may share it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/parallel.h"
#include "lumoconv2/threads.h"

namespace lumoconv2 {
namespace {

// Runs `count` tasks and returns how often each index ran.
std::vector<int> RunCounts(int count) {
  std::vector<std::atomic<int>> hits(count);
  RunTasks(count, [&](int i) { hits[i].fetch_add(1); });
  std::vector<int> out;
  for (auto& h : hits) out.push_back(h.load());
  return out;
}

TEST(ThreadPoolThreads, EveryTaskRunsOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 7}) {
    ThreadPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    EXPECT_EQ(CurrentThreadCount(), 1) << "no scope open yet";
    UseThreads scope(pool);
    EXPECT_EQ(CurrentThreadCount(), threads);
    for (int count : {0, 1, 2, 5, 64, 1000}) {
      EXPECT_EQ(RunCounts(count), std::vector<int>(count, 1)) << threads << " threads, " << count;
    }
  }
}

TEST(ThreadPoolThreads, TasksSeeNoPoolAndNestedWorkRunsInline) {
  ThreadPool pool(4);
  UseThreads scope(pool);
  std::atomic<int> nestedCounts{0}, innerRuns{0};
  RunTasks(16, [&](int) {
    if (CurrentThreadCount() == 1) nestedCounts.fetch_add(1);
    RunTasks(3, [&](int) { innerRuns.fetch_add(1); });
  });
  EXPECT_EQ(nestedCounts.load(), 16);
  EXPECT_EQ(innerRuns.load(), 48);
}

TEST(ThreadPoolThreads, ScopesNestAndRestore) {
  ThreadPool two(2), three(3);
  {
    UseThreads outer(two);
    EXPECT_EQ(CurrentThreadCount(), 2);
    {
      UseThreads inner(three);
      EXPECT_EQ(CurrentThreadCount(), 3);
    }
    EXPECT_EQ(CurrentThreadCount(), 2);
    // Another thread has its own choice.
    int other = 0;
    std::thread([&] { other = CurrentThreadCount(); }).join();
    EXPECT_EQ(other, 1);
  }
  EXPECT_EQ(CurrentThreadCount(), 1);
}

TEST(ThreadPoolThreads, HostThreadsShareOnePool) {
  ThreadPool pool(3);
  constexpr int kHosts = 4, kRounds = 50, kTasks = 37;
  std::vector<int64_t> sums(kHosts, 0);
  std::vector<std::thread> hosts;
  for (int h = 0; h < kHosts; ++h) {
    hosts.emplace_back([&, h] {
      UseThreads scope(pool);
      for (int r = 0; r < kRounds; ++r) {
        std::vector<int64_t> part(kTasks, 0);
        RunTasks(kTasks, [&](int i) { part[i] = int64_t{i} * (h + 1); });
        for (int64_t v : part) sums[h] += v;
      }
    });
  }
  for (auto& t : hosts) t.join();
  for (int h = 0; h < kHosts; ++h) {
    EXPECT_EQ(sums[h], int64_t{kRounds} * (kTasks * (kTasks - 1) / 2) * (h + 1)) << "host " << h;
  }
}

// Slots stay below the thread count, and no slot runs two tasks of one call at
// once, also while other host threads' calls share the pool.
TEST(ThreadPoolThreads, SlotsAreExclusiveWithinACall) {
  for (int threads : {1, 2, 3, 7}) {
    ThreadPool pool(threads);
    constexpr int kHosts = 3, kTasks = 300;
    std::vector<std::thread> hosts;
    std::atomic<int> outOfRange{0}, overlaps{0}, runs{0};
    for (int h = 0; h < kHosts; ++h) {
      hosts.emplace_back([&] {
        UseThreads scope(pool);
        std::vector<std::atomic<bool>> busy(threads);
        RunTasksOnSlots(kTasks, [&](int, int slot) {
          if (slot < 0 || slot >= threads) {
            outOfRange.fetch_add(1);
            return;
          }
          if (busy[slot].exchange(true)) overlaps.fetch_add(1);
          for (volatile int spin = 0; spin < 2000; spin = spin + 1) {
          }
          busy[slot].store(false);
          runs.fetch_add(1);
        });
      });
    }
    for (auto& t : hosts) t.join();
    EXPECT_EQ(outOfRange.load(), 0) << threads << " threads";
    EXPECT_EQ(overlaps.load(), 0) << threads << " threads";
    EXPECT_EQ(runs.load(), kHosts * kTasks) << threads << " threads";
  }
}

// Idle workers, and a caller waiting on a slow task, stop polling after a
// while and sleep; jobs must still wake them and every task still run once.
// The caller takes task 0 and the woken worker mostly task 1, which outlasts it.
TEST(ThreadPoolThreads, JobsAfterIdleSpellsAndSlowTasksComplete) {
  ThreadPool pool(2);
  UseThreads scope(pool);
  for (int round = 0; round < 6; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::atomic<int> hits[2] = {};
    RunTasks(2, [&](int i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 1 : 4));
      hits[i].fetch_add(1);
    });
    EXPECT_EQ(hits[0].load(), 1) << "round " << round;
    EXPECT_EQ(hits[1].load(), 1) << "round " << round;
  }
}

TEST(ThreadPoolThreads, BandsCoverTheRangeOnceOnGranuleStarts) {
  ThreadPool pool(7);
  UseThreads scope(pool);
  for (int64_t total : {1, 2, 15, 16, 17, 1079, 1080}) {
    for (int64_t granule : {1, 2, 16}) {
      std::vector<std::atomic<int>> hits(total);
      std::atomic<bool> misaligned{false};
      ForEachBand(total, granule, [&](int64_t begin, int64_t end) {
        if (begin % granule != 0 || end <= begin) misaligned = true;
        for (int64_t i = begin; i < end; ++i) hits[i].fetch_add(1);
      });
      EXPECT_FALSE(misaligned.load()) << total << "/" << granule;
      for (int64_t i = 0; i < total; ++i) ASSERT_EQ(hits[i].load(), 1) << total << "/" << granule << " at " << i;
    }
  }
}

TEST(ThreadPoolThreads, CInterface) {
  LC2ThreadPool* pool = LC2CreateThreadPool(3);
  ASSERT_NE(pool, nullptr);
  LC2UseThreadPool(pool);
  EXPECT_EQ(CurrentThreadCount(), 3);
  EXPECT_EQ(RunCounts(100), std::vector<int>(100, 1));
  LC2UseThreadPool(nullptr);
  EXPECT_EQ(CurrentThreadCount(), 1);
  LC2UseThreadPool(pool);
  LC2DestroyThreadPool(pool);  // also leaves the calling thread without a pool
  EXPECT_EQ(CurrentThreadCount(), 1);
  LC2DestroyThreadPool(nullptr);
}

}  // namespace
}  // namespace lumoconv2
