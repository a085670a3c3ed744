// The list reader's look-ahead: the entries of a list, examined ahead of the reading on the run's pool.
// Testing a path (exists, directory) and matching it against the script path pattern take most of the
// time of reading a long list, so the pool's threads do that ahead of the reading thread, which still
// takes the entries in line order and does everything that shows (warnings, the lists of directories,
// the catalogue). What examining an entry raised is raised when the reading takes that entry, and never
// if it does not get there.
//
// Each open list is one ordered batch of its entries, whose window narrows with the depth of the list,
// and only the window's paths are held: memory follows the catalogue and the depth of the lists, not the
// length of a list. A list whose reading is interrupted by a directory's list keeps its batch, whose
// window is soon full; the pool's table of batches is bounded, and lists opened past it are examined by
// the reading thread alone, so that no thread is asked for however deep the lists nest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/list_lines.h"
#include "catalogue/name.h"
#include "platform/file_system.h"
#include "work/ordered_batch.h"

namespace catalogue {

// What a listed path turned out to be: missing, a directory (whose list is read next), or a script with
// its Name.
struct ListedEntry {
  enum class Kind { missing, directory, script } kind = Kind::missing;
  std::optional<Name> name;
};

// One list's entries, each a line neither empty nor starting with ';', joined to the list's directory.
class ListEntries {
 public:
  // depth: how many lists are open around this one (0 for the root's).
  ListEntries(const platform::FileSystem& files, std::string directory, std::string content,
              std::size_t depth);
  ListEntries(const ListEntries&) = delete;
  ListEntries& operator=(const ListEntries&) = delete;

  struct Taken {
    std::string path;
    ListedEntry entry;
  };
  // The next entry in line order, examined; none after the last. Raises what examining it raised.
  std::optional<Taken> next();

 private:
  void offerNext();

  std::string directory_;
  std::string content_;
  ListLineCursor lines_;
  std::size_t count_ = 0;
  std::size_t offered_ = 0;         // paths put in paths_
  std::size_t taken_ = 0;           // entries taken by next
  std::vector<std::string> paths_;  // path i in paths_[i % size] from its offer until it is taken
  // Made once the window's first paths are offered; last, so that its jobs end before the paths go.
  std::optional<work::OrderedBatch<ListedEntry>> batch_;
};

}  // namespace catalogue
