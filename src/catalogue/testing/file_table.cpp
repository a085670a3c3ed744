/*
 * Keeps the tree as one flat map from normalized path to entry. The methods that build it go
 * through add and the queries go through find; both normalize first, so they agree on the key.
 */
#include "catalogue/testing/file_table.h"

#include "failure.h"
#include "paths/path_rules.h"

namespace catalogue {

FileTable::FileTable() {
  // A relative key such as Sales has no backslash, so adding it creates no parent; the current
  // directory is therefore entered here.
  add("", true);
}

FileTable::Entry& FileTable::add(std::string_view path, bool directory) {
  const std::string key = paths::normalizePath(path);
  // Every directory above the entry, up to a root or the current directory.
  const std::size_t parentEnd = key.find_last_of('\\');
  if (parentEnd != std::string::npos && parentEnd > 0 &&
      key.substr(0, parentEnd) != paths::rootElement(key)) {
    // Recurses upwards: Sales\Tables\x.sql adds Sales\Tables, which in turn adds Sales.
    add(key.substr(0, parentEnd), true);
  }
  // A path added again keeps its content, failure and identity; only the directory flag is
  // overwritten.
  Entry& entry = entries_[key];
  entry.directory = directory;
  // Each new child adds its parents again, so without the identity test a directory's number would
  // change as it fills.
  if (directory && !entry.identity) entry.identity = nextIdentity_++;
  return entry;
}

void FileTable::addFile(std::string_view path, std::string content) {
  add(path, false).content = std::move(content);
}

void FileTable::addDirectory(std::string_view path) {
  add(path, true);
}

void FileTable::addUnreadableFile(std::string_view path, std::string systemText) {
  add(path, false).failure = std::move(systemText);
}

void FileTable::withoutIdentity(std::string_view path) {
  // Adding the directory or something beneath it later can number it again, so call this last.
  add(path, true).identity.reset();
}

const FileTable::Entry* FileTable::find(std::string_view path) const {
  const auto found = entries_.find(paths::normalizePath(path));
  return found == entries_.end() ? nullptr : &found->second;
}

bool FileTable::pathExists(std::string_view path) const {
  return find(path) != nullptr;
}

bool FileTable::isDirectory(std::string_view path) const {
  const Entry* entry = find(path);
  if (entry == nullptr) throw sqlxref::FileError(std::string(path) + ": No such file or directory");
  return entry->directory;
}

std::string FileTable::readWholeFile(std::string_view path) const {
  const Entry* entry = find(path);
  if (entry == nullptr) throw sqlxref::FileError(std::string(path) + ": No such file or directory");
  if (entry->directory) throw sqlxref::FileError(std::string(path) + ": Is a directory");
  if (entry->failure) throw sqlxref::FileError(std::string(path) + ": " + *entry->failure);
  return entry->content;
}

std::optional<platform::DirectoryIdentity> FileTable::directoryIdentity(std::string_view path) const {
  const Entry* entry = find(path);
  if (entry == nullptr || !entry->directory || !entry->identity) return std::nullopt;
  // The first field is the same for every directory; the counter alone tells them apart.
  return platform::DirectoryIdentity{0, *entry->identity};
}

}  // namespace catalogue
