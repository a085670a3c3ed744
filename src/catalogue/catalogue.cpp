#include "catalogue/catalogue.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/entries_ahead.h"
#include "catalogue/list_lines.h"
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

// One list being read: its directory, its content and how far the reading has got.
struct OpenList {
  std::string directory;
  std::optional<platform::DirectoryIdentity> identity;
  std::string content;
  ListLineCursor lines;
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
      : listName_(listName), catalogue_(catalogue), warn_(warn), files_(files), ahead_(files) {}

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
    lists_.push_back({std::move(directory), identity, std::move(content), {}});
    ahead_.open();
  }

  void close() {
    if (lists_.back().identity) guarded_.erase(*lists_.back().identity);
    lists_.pop_back();
    ahead_.close();
  }

  // Handles the innermost list's next entry, or closes that list when it has none left.
  void step() {
    offerLines();
    if (ahead_.empty()) {
      close();
      return;
    }
    EntriesAhead::Taken taken = ahead_.take();
    switch (taken.entry.kind) {
      case ListedEntry::Kind::missing:
        warn_({Warning::Kind::missingPath, std::move(taken.path)});
        break;
      case ListedEntry::Kind::directory:
        open(std::move(taken.path));
        break;
      case ListedEntry::Kind::script:
        // The first script offered under a key stays; later ones are dropped without a word.
        catalogue_.add(std::move(*taken.entry.name));
        break;
    }
  }

  void offerLines() {
    OpenList& list = lists_.back();
    std::vector<std::string> paths;
    for (std::size_t room = ahead_.room(); paths.size() < room;) {
      const std::optional<std::string_view> line = list.lines.next(list.content);
      if (!line) break;
      if (line->empty() || line->front() == ';') continue;
      paths.push_back(paths::joinPath(list.directory, *line));
    }
    ahead_.offer(std::move(paths));
  }

  const std::string_view listName_;
  Catalogue& catalogue_;
  const WarningSink& warn_;
  const platform::FileSystem& files_;
  std::vector<OpenList> lists_;
  std::set<platform::DirectoryIdentity> guarded_;  // the identities of the open lists' directories
  EntriesAhead ahead_;  // after lists_, so that its threads stop before the lists go
};

}  // namespace

void collectScripts(std::string_view root, std::string_view listName, Catalogue& catalogue,
                    const WarningSink& warn, const platform::FileSystem& files) {
  ListReader(listName, catalogue, warn, files).read(std::string(root));
}

}  // namespace catalogue
