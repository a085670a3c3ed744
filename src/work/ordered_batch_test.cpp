#include "work/ordered_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "work/pool.h"

namespace work {
namespace {

// Waits, within a generous bound, for the condition; false when it never came.
template <typename Condition>
bool eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(OrderedBatch, ResultsComeInJobOrderWhateverTheThreads) {
  for (std::size_t threads : {0, 1, 2, 8}) {
    Pool pool(threads);
    OrderedBatch<std::string> batch(pool, 100, 4, [](std::size_t i, std::size_t, std::string& result) {
      if (i % 7 == 0) std::this_thread::yield();
      result = std::to_string(i * i);
    });
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(batch.take(), std::to_string(i * i)) << threads;
  }
}

TEST(OrderedBatch, FewerJobsThanThreads) {
  Pool pool(8);
  for (std::size_t count : {0, 1, 3}) {
    OrderedBatch<std::size_t> batch(pool, count, 8,
                                    [&](std::size_t i, std::size_t worker, std::size_t& result) {
                                      EXPECT_LT(worker, pool.workers());
                                      result = i + 1;
                                    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(batch.take(), i + 1) << count;
  }
}

// A worker's number is its own while its job runs: working memory kept by number is never shared.
TEST(OrderedBatch, NoTwoJobsRunAtOnceUnderOneWorkerNumber) {
  Pool pool(3);
  std::vector<std::atomic<bool>> busy(pool.workers());
  std::atomic<bool> shared{false};
  OrderedBatch<int> batch(pool, 300, 6, [&](std::size_t, std::size_t worker, int&) {
    ASSERT_LT(worker, busy.size());
    if (busy[worker].exchange(true)) shared = true;
    std::this_thread::yield();
    busy[worker] = false;
  });
  for (int i = 0; i < 300; ++i) batch.take();
  EXPECT_FALSE(shared.load());
}

// Taking job k lets job k - 1 go, so job i may start only once the take of job i - window + 1 has begun:
// at most `window` jobs, the one taken last among them, are held at once.
TEST(OrderedBatch, RunsExactlyTheWindowAheadAndNoFurther) {
  constexpr std::size_t kWindow = 6;
  constexpr std::size_t kJobs = 200;
  Pool pool(4);
  std::atomic<std::size_t> taking{0};  // the job whose take has begun
  std::atomic<std::size_t> started{0};
  std::atomic<bool> overran{false};
  OrderedBatch<std::size_t> batch(pool, kJobs, kWindow, [&](std::size_t i, std::size_t, std::size_t& result) {
    if (i >= taking.load() + kWindow) overran = true;
    started.fetch_add(1);
    result = i;
  });
  // Before any take, the whole window runs, and not one job more.
  ASSERT_TRUE(eventually([&] { return started.load() == kWindow; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started.load(), kWindow);
  for (std::size_t i = 0; i < kJobs; ++i) {
    taking = i;
    EXPECT_EQ(batch.take(), i);
    if (i % 5 == 0) std::this_thread::yield();
  }
  EXPECT_FALSE(overran.load());
}

TEST(OrderedBatch, AFailureSurfacesAtItsOwnTurnWithWhatTheJobHadMade) {
  for (std::size_t threads : {0, 4}) {
    Pool pool(threads);
    OrderedBatch<std::string> batch(pool, 50, 8, [](std::size_t i, std::size_t, std::string& result) {
      result = "made " + std::to_string(i);
      if (i == 5 || i == 9) throw std::runtime_error("job " + std::to_string(i));
    });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(batch.take(), "made " + std::to_string(i));
    const auto outcome = batch.takeOutcome();
    EXPECT_EQ(outcome.result, "made 5");
    ASSERT_TRUE(outcome.failure);
    try {
      std::rethrow_exception(outcome.failure);
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "job 5");
    }
    for (int i = 6; i < 9; ++i) EXPECT_EQ(batch.take(), "made " + std::to_string(i));
    EXPECT_THROW(batch.take(), std::runtime_error);
    // Leaving with jobs still queued or running must neither hang nor crash.
  }
}

// The taker owns what it took until its next take: it may move a result out, and the thread that reuses
// the slot gets it back empty.
TEST(OrderedBatch, TheTakerMayMoveAResultOut) {
  Pool pool(3);
  OrderedBatch<std::unique_ptr<std::string>> batch(
      pool, 40, 4, [](std::size_t i, std::size_t, std::unique_ptr<std::string>& result) {
        EXPECT_EQ(result, nullptr);
        result = std::make_unique<std::string>(std::to_string(i));
      });
  for (std::size_t i = 0; i < 40; ++i) {
    const std::unique_ptr<std::string> taken = std::move(batch.take());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, std::to_string(i));
  }
}

// A thread start that fails after `limit` threads, as the system's does.
ThreadStart failingAfter(std::size_t limit) {
  auto started = std::make_shared<std::size_t>(0);
  return [=](std::function<void(std::stop_token)> body) {
    if ((*started)++ >= limit)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::jthread(std::move(body));
  };
}

TEST(OrderedBatch, GoesOnWithTheThreadsThatStartedDownToNone) {
  for (std::size_t limit : {0, 1, 3}) {
    Pool pool(8, failingAfter(limit));
    EXPECT_EQ(pool.threads(), limit);
    OrderedBatch<std::size_t> batch(pool, 500, 16,
                                    [&](std::size_t i, std::size_t worker, std::size_t& result) {
                                      EXPECT_LE(worker, limit);
                                      result = i * 3;
                                    });
    for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(batch.take(), i * 3) << limit;
  }
}

// As lists nest: a batch taken while the batches of the lists around it are alive, all on one pool, and
// nested deeper than the pool's table of batches holds.
std::size_t sumOfTree(Pool& pool, std::size_t depth) {
  constexpr std::size_t kEntries = 40;
  OrderedBatch<std::size_t> entries(pool, kEntries, 4,
                                    [](std::size_t i, std::size_t, std::size_t& result) { result = i; });
  std::size_t sum = 0;
  for (std::size_t i = 0; i < kEntries; ++i) {
    sum += entries.take();
    if (depth > 0 && i == kEntries / 2) sum += sumOfTree(pool, depth - 1);
  }
  return sum;
}

TEST(OrderedBatch, NestedBatchesShareThePool) {
  constexpr std::size_t kDepth = 50;
  Pool pool(4);
  EXPECT_EQ(sumOfTree(pool, kDepth), (kDepth + 1) * (40 * 39 / 2));
}

}  // namespace
}  // namespace work
