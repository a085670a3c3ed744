// The file operations that reading the lists needs, behind one interface, so that tests can stand a
// table of files in for the disk. The system's implementation is the functions of files.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// Each operation as its namesake in files.h says, failures included. Called from several threads at once.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool pathExists(std::string_view path) const = 0;
  virtual bool isDirectory(std::string_view path) const = 0;
  virtual std::string readWholeFile(std::string_view path) const = 0;
  virtual std::optional<DirectoryIdentity> directoryIdentity(std::string_view path) const = 0;
};

// The operating system's file system.
const FileSystem& systemFileSystem();

}  // namespace platform
