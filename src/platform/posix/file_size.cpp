#include "platform/file_size.h"

#include <sys/stat.h>

#include <string>

namespace platform {

// Named as the other calls name it: up to its first NUL byte, backslashes as slashes.
std::uint64_t fileSize(std::string_view path) {
  std::string converted(path.substr(0, path.find('\0')));
  for (char& byte : converted) {
    if (byte == '\\') byte = '/';
  }
  struct stat attributes;
  if (::stat(converted.c_str(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) return 0;
  return static_cast<std::uint64_t>(attributes.st_size);
}

}  // namespace platform
