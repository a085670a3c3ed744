/*
 * Reads a file's size from its attributes without opening it; failures and directories give 0,
 * just as an empty file does.
 */
#include "platform/file_size.h"

#include <windows.h>

#include <string>

namespace platform {

std::uint64_t fileSize(std::string_view path) {
  const std::string_view shown = path.substr(0, path.find('\0'));
  if (shown.empty()) return 0;
  const int length = static_cast<int>(shown.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, shown.data(), length, nullptr, 0);
  // Invalid UTF-8 ends here, because MB_ERR_INVALID_CHARS makes the conversion return 0.
  if (wide <= 0) return 0;
  std::wstring converted(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, shown.data(), length, converted.data(), wide);
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (::GetFileAttributesExW(converted.c_str(), GetFileExInfoStandard, &attributes) == 0) return 0;
  if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  // A high word of 1 and a low word of 5 make 4294967301.
  return (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
}

}  // namespace platform
