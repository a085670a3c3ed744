// The catalogue of scripts and the reader of list files that fills it.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/name.h"
#include "platform/file_system.h"

namespace catalogue {

// The first Name offered under each key, in the order they were catalogued. Keys compare byte for byte.
class Catalogue {
 public:
  // Catalogues name unless its key is there already (the first wins); returns whether it was added.
  bool add(Name name);

  // The Name catalogued under key, or nullptr.
  const Name* find(std::string_view key) const;

  // Names in the order they were catalogued: their lines' order in the depth-first walk of the lists.
  const std::deque<Name>& names() const { return names_; }
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }

  // Calls visit with every Name in the order of the key index, which depends on the keys' hashes alone.
  // The report sorts from this order, so that Names that sort equal keep the places they have always had.
  template <typename Visit>
  void forEachByKey(Visit visit) const {
    for (const auto& [key, position] : positions_) visit(names_[position]);
  }

 private:
  std::deque<Name> names_;  // a deque, so that the keys viewed by positions_ never move
  std::unordered_map<std::string_view, std::size_t> positions_;
};

// What the list reader warns about, with the path as it was joined.
struct Warning {
  enum class Kind {
    missingList,    // the list file of a directory does not exist
    listBeingRead,  // a list leads back to a directory whose list is open
    missingPath,    // a listed path does not exist
  };
  Kind kind;
  std::string path;
};

// "Warning: File list does not exist: 'PATH'", "Warning: File list is already being read: 'PATH'" or
// "Warning: File does not exist: 'PATH'".
std::string warningText(const Warning& warning);

// Receives each warning as the reading meets it, on the reading thread.
using WarningSink = std::function<void(const Warning&)>;

// The lines of a list file's content: each ends at LF, CR LF, a lone CR or the byte FF; bytes after the
// last line end form one more line.
std::vector<std::string_view> splitListLines(std::string_view content);

// Reads root's list file (joinPath(root, listName)) and, depth first, the lists of the directories it
// names, adding a Name for every listed script. A directory whose list is open already is not read
// again (warned as listBeingRead); one the file system gives no identity is not guarded. Raises the
// failures of the file operations and of Name, at the line that meets them.
void collectScripts(std::string_view root, std::string_view listName, Catalogue& catalogue,
                    const WarningSink& warn,
                    const platform::FileSystem& files = platform::systemFileSystem());

}  // namespace catalogue
