#include "catalogue/catalogue.h"

#include <algorithm>
#include <string>

#include "paths/path_rules.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace catalogue {
namespace {

// The directories whose lists are open on the way from the root to the list being read. Lists may
// lead back to one of them (a line ".", "..", or a rooted path); reading it again would never end.
// Directories are told apart by the file system's identity, not by path text, so that every spelling
// of the same directory is caught.
using ReadingChain = std::vector<platform::DirectoryIdentity>;

void collectFrom(std::string_view root, std::string_view listName, Catalogue& catalogue,
                 ReadingChain& chain) {
  const std::string listPath = paths::joinPath(root, listName);
  if (!platform::pathExists(listPath)) {
    platform::writeOutputLine("Warning: File list does not exist: '" + listPath + "'");
    return;
  }
  // joinPath leaves names relative to the current directory when the root is empty.
  const platform::DirectoryIdentity directory = platform::directoryIdentity(root.empty() ? "." : root);
  if (std::find(chain.begin(), chain.end(), directory) != chain.end()) {
    platform::writeOutputLine("Warning: File list is already being read: '" + listPath + "'");
    return;
  }
  chain.push_back(directory);

  const std::string content = platform::readWholeFile(listPath);
  for (const std::string_view line : splitListLines(content)) {
    if (line.empty() || line.front() == ';') continue;
    const std::string listedPath = paths::joinPath(root, line);
    if (!platform::pathExists(listedPath)) {
      platform::writeErrorLine("Warning: File does not exist: '" + listedPath + "'");
      continue;
    }
    if (platform::isDirectory(listedPath)) {
      collectFrom(listedPath, listName, catalogue, chain);
      continue;
    }
    Name name(listedPath);
    // The first script offered under a key stays; later ones are dropped without a word.
    std::string key = name.key();
    catalogue.try_emplace(std::move(key), std::move(name));
  }

  chain.pop_back();
}

}  // namespace

void collectScripts(std::string_view root, std::string_view listName, Catalogue& catalogue) {
  ReadingChain chain;
  collectFrom(root, listName, catalogue, chain);
}

}  // namespace catalogue
