/*
 * Opens binary output, either standard output taken out of text mode or a file named in UTF-8, and
 * wraps the C stream through streamData.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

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
  // Text already buffered has to leave before the mode changes, or it would lose its CR LF
  // translation.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  return streamData(stdout, "standard output", false);
}

std::unique_ptr<DataOutput> dataFile(std::string_view path) {
  text::validateUtf8(path);
  // The name ends at the first NUL, while the failure message keeps the whole path.
  const std::string_view shown = path.substr(0, path.find('\0'));
  const int length = static_cast<int>(shown.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, shown.data(), length, nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, shown.data(), length, converted.data(), wide);
  std::FILE* stream = ::_wfopen(converted.c_str(), L"wb");
  if (stream == nullptr) throw sqlxref::FileError(std::string(path) + ": " + std::strerror(errno));
  return streamData(stream, std::string(path), true);
}

}  // namespace platform
