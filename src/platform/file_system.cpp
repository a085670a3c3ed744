/*
 * Puts the free functions of files.h behind the FileSystem interface, through one stateless object
 * shared by all callers.
 */
#include "platform/file_system.h"

namespace platform {
namespace {

class SystemFileSystem final : public FileSystem {
 public:
  // The qualification matters: an unqualified call would find this member and recurse without end.
  bool pathExists(std::string_view path) const override { return platform::pathExists(path); }
  bool isDirectory(std::string_view path) const override { return platform::isDirectory(path); }
  std::string readWholeFile(std::string_view path) const override { return platform::readWholeFile(path); }
  std::optional<DirectoryIdentity> directoryIdentity(std::string_view path) const override {
    return platform::directoryIdentity(path);
  }
};

}  // namespace

const FileSystem& systemFileSystem() {
  static const SystemFileSystem files;
  return files;
}

}  // namespace platform
