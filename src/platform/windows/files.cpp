// Windows file access. Each call converts its UTF-8 path to UTF-16 for the wide API, and the path ends
// at its first NUL byte. A path short enough for MAX_PATH goes to the system as it is, backslashes and
// slashes alike; a longer one in its long form (\\?\C:\..., paths/long_paths.h), made here with the
// current directories that only the system knows. Messages keep the path as it was given.
#include "platform/files.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "failure.h"
#include "platform/windows/system_text.h"
#include "text/utf8.h"

#include "paths/long_paths.h"

namespace platform {
namespace {

// The process's current directory for an empty drive, else that of the drive ("C:"), the full path of
// the drive name alone. Empty if the system gives none. Asked for at every file call, so the common
// case takes one call into a buffer on the stack.
std::string currentDirectory(std::string_view drive) {
  const std::wstring name =
      drive.empty() ? std::wstring() : std::wstring{static_cast<wchar_t>(drive[0]), L':'};
  const auto query = [&](DWORD size, wchar_t* buffer) {
    return drive.empty() ? ::GetCurrentDirectoryW(size, buffer)
                         : ::GetFullPathNameW(name.c_str(), size, buffer, nullptr);
  };
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = query(MAX_PATH + 1, buffer);
  if (length <= MAX_PATH) return windows::toUtf8(std::wstring_view(buffer, length));
  std::wstring directory(length, L'\0');
  const DWORD written = query(length, directory.data());
  directory.resize(written < length ? written : 0);
  return windows::toUtf8(directory);
}

std::wstring systemPath(std::string_view path) {
  text::validateUtf8(path);
  const std::string_view shown = path.substr(0, path.find('\0'));
  if (shown.empty()) return {};

  const std::string form = paths::longFormPath(shown, currentDirectory);
  const int length = static_cast<int>(form.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, form.data(), length, nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, form.data(), length, converted.data(), wide);
  return converted;
}

// "PATH: SYSTEM TEXT", or the path alone when the system has no text for the error.
[[noreturn]] void failWithError(std::string_view path, DWORD error,
                                std::source_location where = std::source_location::current()) {
  std::string message(path);
  if (const std::string text = windows::systemText(error); !text.empty()) message += ": " + text;
  throw sqlxref::FileError(std::move(message), where);
}

[[noreturn]] void failWithLastError(std::string_view path,
                                    std::source_location where = std::source_location::current()) {
  failWithError(path, ::GetLastError(), where);
}

// Closes on every way out of a read.
class OpenFile {
 public:
  explicit OpenFile(HANDLE handle) : handle_(handle) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE handle() const { return handle_; }
  // Closes now, so that a failed close can be reported.
  bool close() {
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE handle_;
};

}  // namespace

bool pathExists(std::string_view path) {
  const std::wstring converted = systemPath(path);
  return ::GetFileAttributesW(converted.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(std::string_view path) {
  const std::wstring converted = systemPath(path);
  const DWORD attributes = ::GetFileAttributesW(converted.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) failWithLastError(path);
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string readWholeFile(std::string_view path) {
  const std::wstring converted = systemPath(path);
  // Other readers may share the file, writers may not: what is read is what the size promised.
  OpenFile file(::CreateFileW(converted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file.handle() == INVALID_HANDLE_VALUE) failWithLastError(path);
  DWORD high = 0;
  const DWORD size = ::GetFileSize(file.handle(), &high);
  if (size == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) failWithLastError(path);
  // One read request takes at most a 32-bit count; a larger file would be cut short without a word.
  if (high != 0) failWithError(path, ERROR_ARITHMETIC_OVERFLOW);
  std::string content(size, '\0');
  DWORD got = 0;
  if (!::ReadFile(file.handle(), content.data(), size, &got, nullptr)) failWithLastError(path);
  if (got != size) failWithError(path, ERROR_HANDLE_EOF);
  if (!file.close()) failWithLastError(path);
  return content;
}

std::optional<DirectoryIdentity> directoryIdentity(std::string_view path) {
  const std::wstring converted = systemPath(path);
  // Backup semantics is what lets CreateFileW open a directory; no access beyond its attributes is asked.
  OpenFile directory(::CreateFileW(converted.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (directory.handle() == INVALID_HANDLE_VALUE) return std::nullopt;
  // ReFS's ids take 128 bits; its 64-bit file index may repeat within a volume.
  FILE_ID_INFO id;
  if (::GetFileInformationByHandleEx(directory.handle(), FileIdInfo, &id, sizeof id)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof id.FileId.Identifier);
    std::memcpy(halves, id.FileId.Identifier, sizeof halves);
    return DirectoryIdentity{id.VolumeSerialNumber, halves[0], halves[1]};
  }
  // Before Windows 8, and on file systems without such ids (FAT): the volume serial and the file index.
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(directory.handle(), &information)) return std::nullopt;
  return DirectoryIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace platform
