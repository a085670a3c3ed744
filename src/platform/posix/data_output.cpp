/*
 * Opens the POSIX destinations for data and hands their streams to streamData, which closes the
 * file but not standard output.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "failure.h"
#include "text/utf8.h"
#include "platform/data_output.h"
#include "platform/data_stream.h"

namespace platform {

std::unique_ptr<DataOutput> standardOutputData() {
  return streamData(stdout, "standard output", false);
}

std::unique_ptr<DataOutput> dataFile(std::string_view path) {
  // Checked before fopen, whose "wb" mode would already create or empty the file.
  text::validateUtf8(path);
  std::string converted(path.substr(0, path.find('\0')));
  for (char& byte : converted) {
    if (byte == '\\') byte = '/';
  }
  std::FILE* stream = std::fopen(converted.c_str(), "wb");
  if (stream == nullptr) throw sqlxref::FileError(std::string(path) + ": " + std::strerror(errno));
  return streamData(stream, std::string(path), true);
}

}  // namespace platform
