/*
 * Counts the processors the calling thread's affinity allows, or the hardware's when the mask
 * cannot be read.
 */
#include <sched.h>

#include <algorithm>

#include "platform/threads.h"

namespace platform {

std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0)
    return std::max(1u, std::thread::hardware_concurrency());
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace platform
