// The C runtime's streams stay in text mode, so each line feed reaches the console, pipe or file as
// CR LF. The failure report bypasses them and keeps its LF line ends.
#include "platform/streams.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "failure.h"

namespace platform {
namespace {

std::string errnoText() {
  return std::string(" (") + std::strerror(errno) + ")";
}

// Writes text, a line feed, and flushes standard error. The standard error stream has no name of its
// own, hence the empty quotes in the flush failure.
void writeAndFlushError(std::string_view text, bool addLineFeed) {
  if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size())
    throw sqlxref::OutputError(errnoText());
  if (addLineFeed) std::fputc('\n', stderr);
  if (std::fflush(stderr) != 0) throw sqlxref::OutputError("Could not flush file `'" + errnoText());
}

}  // namespace

void writeOutputLine(std::string_view text) {
  const std::string_view shown = text.substr(0, text.find('\0'));
  if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fputc('\n', stdout) == EOF ||
      std::ferror(stdout)) {
    throw sqlxref::OutputError("Enforcement failed");
  }
}

void finishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw sqlxref::OutputError("Enforcement failed");
}

void writeErrorLine(std::string_view text) {
  writeAndFlushError(text, true);
}

void writeErrorLines(std::string_view lines) {
  writeAndFlushError(lines, false);
}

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
