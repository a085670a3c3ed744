// A file tree held in memory, for tests of what reads through platform::FileSystem. Paths are looked up
// in their normalized form (paths::normalizePath), so every spelling with . and .. finds the same entry,
// and the directories above every entry exist. The empty path is the current directory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace catalogue {

class FileTable final : public platform::FileSystem {
 public:
  FileTable();

  // A file with its content; paths use / or \.
  void addFile(std::string_view path, std::string content);
  void addDirectory(std::string_view path);
  // A file that exists but whose reading fails with FileError "PATH: systemText".
  void addUnreadableFile(std::string_view path, std::string systemText);
  // A directory that the file system gives no identity for.
  void withoutIdentity(std::string_view path);

  bool pathExists(std::string_view path) const override;
  // Raises FileError "PATH: No such file or directory" for a path that is not there.
  bool isDirectory(std::string_view path) const override;
  // Raises FileError "PATH: Is a directory", "PATH: No such file or directory" or the unreadable text.
  std::string readWholeFile(std::string_view path) const override;
  std::optional<platform::DirectoryIdentity> directoryIdentity(std::string_view path) const override;

 private:
  struct Entry {
    bool directory = false;
    std::string content;
    std::optional<std::string> failure;  // the system text of a file that cannot be read
    std::optional<std::uint64_t> identity;
  };

  Entry& add(std::string_view path, bool directory);
  const Entry* find(std::string_view path) const;

  std::map<std::string, Entry, std::less<>> entries_;
  std::uint64_t nextIdentity_ = 1;
};

}  // namespace catalogue
