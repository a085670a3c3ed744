#include <sched.h>

#include <gtest/gtest.h>

#include "platform/threads.h"

namespace platform {
namespace {

// The count follows this thread's affinity: set to one processor, then two where there are two.
TEST(UsableProcessors, FollowsTheAffinity) {
  cpu_set_t original;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(original), &original), 0);
  EXPECT_EQ(usableProcessors(), static_cast<std::size_t>(CPU_COUNT(&original)));
  cpu_set_t restricted;
  CPU_ZERO(&restricted);
  std::size_t chosen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &original)) continue;
    CPU_SET(cpu, &restricted);
    ++chosen;
    ASSERT_EQ(::sched_setaffinity(0, sizeof(restricted), &restricted), 0);
    EXPECT_EQ(usableProcessors(), chosen);
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof(original), &original), 0);
}

}  // namespace
}  // namespace platform
