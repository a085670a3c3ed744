#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/threads.h"

namespace platform {

std::size_t usableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // A process spread over several processor groups has no single mask; it may use them all.
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0 || process == 0)
    return std::max<DWORD>(1, ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace platform
