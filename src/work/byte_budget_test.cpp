/*
 * Checks that a claim proceeds at once when nothing is held, whatever its size, and otherwise
 * waits until enough bytes are released.
 */
#include "work/byte_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace work {
namespace {

TEST(ByteBudget, AClaimAloneProceedsHoweverLarge) {
  ByteBudget budget(10);
  const ByteBudget::Claim claim = budget.claim(1000);
  EXPECT_EQ(budget.held(), 1000u);
}

TEST(ByteBudget, AClaimThatWouldPassTheLimitWaitsForRoom) {
  ByteBudget budget(10);
  std::atomic<bool> claimed{false};
  // Declared outside the block so that first and small end before the join; joined inside, second
  // would wait forever, as 10 + 5 passes 10.
  std::jthread later;
  {
    const ByteBudget::Claim first = budget.claim(8);
    const ByteBudget::Claim small = budget.claim(2);  // fits beside it
    later = std::jthread([&] {
      const ByteBudget::Claim second = budget.claim(5);
      claimed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(claimed.load());
  }
  later.join();
  EXPECT_TRUE(claimed.load());
  EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
}  // namespace work
