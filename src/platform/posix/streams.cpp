// The failure report goes to the standard output descriptor itself, past the stream's buffer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/streams.h"

namespace platform {

void writeFailureReport(std::string_view report) {
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < report.size()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, report.data() + done, report.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace platform
