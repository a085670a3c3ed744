// The line writers over the C runtime's streams, the same on every platform: standard output keeps the
// runtime's buffering, standard error is flushed after every write. On Windows the runtime's streams are
// in text mode, so each line feed reaches the console, pipe or file as CR LF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "failure.h"
#include "platform/streams.h"

namespace platform {
namespace {

std::string errnoText() {
  return std::string(" (") + std::strerror(errno) + ")";
}

// Writes text, a line feed when asked, and flushes standard error. The standard error stream has no name
// of its own, hence the empty quotes in the flush failure.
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

void writeLastDiagnostic(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
