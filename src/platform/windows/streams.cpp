// The failure report goes to the standard output handle itself, past the C runtime's text-mode stream,
// so that it keeps its LF line ends.
#include "platform/streams.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace platform {

void writeFailureReport(std::string_view report) {
  std::fflush(stdout);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return;
  std::size_t done = 0;
  while (done < report.size()) {
    const std::size_t chunk = std::min<std::size_t>(report.size() - done, 1u << 30);
    DWORD wrote = 0;
    if (!::WriteFile(output, report.data() + done, static_cast<DWORD>(chunk), &wrote, nullptr) || wrote == 0)
      return;
    done += wrote;
  }
}

}  // namespace platform
