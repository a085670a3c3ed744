#include "catalogue/catalogue.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/entries_ahead.h"
#include "paths/path_rules.h"

namespace catalogue {

bool Catalogue::add(Name name) {
  if (positions_.contains(name.key())) return false;
  names_.push_back(std::move(name));
  positions_.emplace(names_.back().key(), names_.size() - 1);
  return true;
}

const Name* Catalogue::find(std::string_view key) const {
  const auto found = positions_.find(key);
  return found == positions_.end() ? nullptr : &names_[found->second];
}

std::string warningText(const Warning& warning) {
  switch (warning.kind) {
    case Warning::Kind::missingList:
      return "Warning: File list does not exist: '" + warning.path + "'";
    case Warning::Kind::listBeingRead:
      return "Warning: File list is already being read: '" + warning.path + "'";
    case Warning::Kind::missingPath:
      break;
  }
  return "Warning: File does not exist: '" + warning.path + "'";
}

namespace {

// One list being read: its directory's identity, and its entries, examined ahead.
struct OpenList {
  OpenList(const platform::FileSystem& files, std::string directory,
           std::optional<platform::DirectoryIdentity> directoryIdentity, std::string content,
           std::size_t depth)
      : identity(directoryIdentity), entries(files, std::move(directory), std::move(content), depth) {}
  std::optional<platform::DirectoryIdentity> identity;
  ListEntries entries;
};

// The lists open from the root's down to the one being read, on a stack of their own rather than the
// machine's, so that however deep the lists nest the reading ends. Lists may lead back to a directory
// whose list is open (a line ".", "..", or a rooted path), and reading it again would never end:
// directories are told apart by the file system's identity, not by path text, so that every spelling of
// the same directory is caught. A directory without an identity cannot be told apart, and is not guarded.
class ListReader {
 public:
  ListReader(std::string_view listName, Catalogue& catalogue, const WarningSink& warn,
             const platform::FileSystem& files)
      : listName_(listName), catalogue_(catalogue), warn_(warn), files_(files) {}

  void read(std::string root) {
    open(std::move(root));
    while (!lists_.empty()) step();
  }

 private:
  void open(std::string directory) {
    std::string listPath = paths::joinPath(directory, listName_);
    if (!files_.pathExists(listPath)) {
      warn_({Warning::Kind::missingList, std::move(listPath)});
      return;
    }
    // joinPath leaves names relative to the current directory when the root is empty.
    std::optional<platform::DirectoryIdentity> identity =
        files_.directoryIdentity(directory.empty() ? "." : directory);
    if (identity && guarded_.contains(*identity)) {
      warn_({Warning::Kind::listBeingRead, std::move(listPath)});
      return;
    }
    std::string content = files_.readWholeFile(listPath);
    if (identity) guarded_.insert(*identity);
    lists_.emplace_back(files_, std::move(directory), identity, std::move(content), lists_.size());
  }

  void close() {
    if (lists_.back().identity) guarded_.erase(*lists_.back().identity);
    lists_.pop_back();
  }

  // Handles the innermost list's next entry, or closes that list when it has none left.
  void step() {
    std::optional<ListEntries::Taken> taken = lists_.back().entries.next();
    if (!taken) {
      close();
      return;
    }
    switch (taken->entry.kind) {
      case ListedEntry::Kind::missing:
        warn_({Warning::Kind::missingPath, std::move(taken->path)});
        break;
      case ListedEntry::Kind::directory:
        open(std::move(taken->path));
        break;
      case ListedEntry::Kind::script:
        // The first script offered under a key stays; later ones are dropped without a word.
        catalogue_.add(std::move(*taken->entry.name));
        break;
    }
  }

  const std::string_view listName_;
  Catalogue& catalogue_;
  const WarningSink& warn_;
  const platform::FileSystem& files_;
  std::deque<OpenList> lists_;  // a deque: an open list's entries stay where its batch's jobs see them
  std::set<platform::DirectoryIdentity> guarded_;  // the identities of the open lists' directories
};

}  // namespace

void collectScripts(std::string_view root, std::string_view listName, Catalogue& catalogue,
                    const WarningSink& warn, const platform::FileSystem& files) {
  ListReader(listName, catalogue, warn, files).read(std::string(root));
}

}  // namespace catalogue
