// POSIX file access. Scripts and lists are written on Windows with backslashes, so every backslash of a
// path becomes a slash before it reaches the file system; the path also ends at its first NUL byte, as
// it does for the Windows calls.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "failure.h"
#include "text/utf8.h"

namespace platform {
namespace {

std::string systemPath(std::string_view path) {
  text::validateUtf8(path);
  std::string converted(path.substr(0, path.find('\0')));
  for (char& byte : converted) {
    if (byte == '\\') byte = '/';
  }
  return converted;
}

[[noreturn]] void failWithErrno(std::string_view path, int error,
                                std::source_location where = std::source_location::current()) {
  throw sqlxref::FileError(std::string(path) + ": " + std::strerror(error), where);
}

// Closes on every way out of a read.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int descriptor() const { return descriptor_; }
  // Closes now, so that a failed close can be reported.
  int close() {
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return result;
  }

 private:
  int descriptor_;
};

}  // namespace

bool pathExists(std::string_view path) {
  const std::string converted = systemPath(path);
  struct stat attributes;
  return ::stat(converted.c_str(), &attributes) == 0;
}

bool isDirectory(std::string_view path) {
  const std::string converted = systemPath(path);
  struct stat attributes;
  if (::stat(converted.c_str(), &attributes) != 0) failWithErrno(path, errno);
  return S_ISDIR(attributes.st_mode);
}

std::string readWholeFile(std::string_view path) {
  const std::string converted = systemPath(path);
  // Non-blocking, so that a named pipe without a writer is read as what it holds (nothing) instead of
  // waiting for one for ever; regular files do not notice the flag.
  OpenFile file(::open(converted.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.descriptor() < 0) failWithErrno(path, errno);
  struct stat attributes;
  if (::fstat(file.descriptor(), &attributes) != 0) failWithErrno(path, errno);
  if (S_ISDIR(attributes.st_mode)) failWithErrno(path, EISDIR);
  std::string content(static_cast<std::size_t>(attributes.st_size), '\0');
  // One request of the size; the loop only continues reads that the kernel splits (over 2 GiB).
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t got = ::read(file.descriptor(), content.data() + done, content.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failWithErrno(path, errno);
    if (got == 0) throw sqlxref::FileError(std::string(path) + ": file shrank while it was read");
    done += static_cast<std::size_t>(got);
  }
  if (file.close() != 0) failWithErrno(path, errno);
  return content;
}

std::optional<DirectoryIdentity> directoryIdentity(std::string_view path) {
  const std::string converted = systemPath(path);
  struct stat attributes;
  if (::stat(converted.c_str(), &attributes) != 0) return std::nullopt;
  return DirectoryIdentity{static_cast<std::uint64_t>(attributes.st_dev),
                           static_cast<std::uint64_t>(attributes.st_ino)};
}

}  // namespace platform
