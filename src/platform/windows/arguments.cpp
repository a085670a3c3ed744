// The C runtime's argv holds the command line in the ANSI code page, which loses every character
// outside it; the UTF-16 command line holds them all.
#include "platform/arguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "failure.h"
#include "platform/windows/system_text.h"

namespace platform {

std::vector<std::string> argumentVector(int, char**) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) {
    throw sqlxref::UsageError("Cannot read the command line: " + windows::systemText(::GetLastError()));
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(windows::toUtf8(words[i]));
  ::LocalFree(words);
  return arguments;
}

}  // namespace platform
