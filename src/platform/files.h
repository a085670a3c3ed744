// The file system as sqlxref sees it. Paths are UTF-8 texts in Windows form; each call converts its
// path for the operating system and raises MalformedTextError "Invalid UTF-8 sequence (at index N)"
// when the path is not valid UTF-8. The operating system sees a path only up to its first NUL byte.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when the file system can give the path's attributes (file or directory); never raises otherwise.
bool pathExists(std::string_view path);

// Whether the path's attributes carry the directory flag. Raises FileError "PATH: SYSTEM TEXT" when
// the attributes cannot be read.
bool isDirectory(std::string_view path);

// The whole content of a file, read in one request of exactly its size. Raises FileError
// "PATH: SYSTEM TEXT" when it cannot be opened, sized, read in full or closed.
std::string readWholeFile(std::string_view path);

// What identifies a directory whatever path names it: device and inode on POSIX, volume serial number
// and file id on Windows (128 bits where the file system has them, as ReFS does; fileHigh holds the upper
// half and is 0 elsewhere).
struct DirectoryIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t fileHigh = 0;
  friend auto operator<=>(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

// The directory's identity, or none when the file system gives it none (missing, a dangling link, a path
// too long): such a directory cannot be told apart from others, which never ends a run.
std::optional<DirectoryIdentity> directoryIdentity(std::string_view path);

}  // namespace platform
