#include "catalogue/catalogue.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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

// What a listed path turned out to be: missing, a directory (whose list is read next), or a script with
// its Name.
struct ListedEntry {
  enum class Kind { missing, directory, script } kind = Kind::missing;
  std::optional<Name> name;
};

// Tests a listed path as the reading always has: exists, then is a directory, then its Name. Raises what
// these raise, in that order.
ListedEntry examine(const std::string& path) {
  if (!platform::pathExists(path)) return {ListedEntry::Kind::missing, std::nullopt};
  if (platform::isDirectory(path)) return {ListedEntry::Kind::directory, std::nullopt};
  return {ListedEntry::Kind::script, Name(path)};
}

// The entries of one list's lines, examined ahead on other threads: the attribute reads and matching a
// path against the script path pattern take most of the time of reading a long list. The reading
// thread still takes the entries in line order and does everything that shows (warnings, the lists of
// directories, the catalogue), and what examining an entry raised travels in a packaged task's future
// to be raised at the very point where the reading reaches that line, and never if it does not get
// there. Reads done ahead for lines that a failure keeps the reading from reaching change nothing.
class EntriesAhead {
 public:
  explicit EntriesAhead(const std::vector<std::string>& paths) : paths_(paths) {
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()) - 1,
                                                      paths.size() / kPathsPerThread);
    if (threads == 0) return;
    // The futures exist before any thread starts, so that the reading thread can wait on them.
    tasks_.reserve(paths.size());
    outcomes_.reserve(paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
      tasks_.emplace_back([this, index] { return examine(paths_[index]); });
      outcomes_.push_back(tasks_.back().get_future());
    }
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  EntriesAhead(const EntriesAhead&) = delete;
  EntriesAhead& operator=(const EntriesAhead&) = delete;
  ~EntriesAhead() {
    stopping_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }

  // The entry of paths[index], examined ahead or, for a short list, here.
  ListedEntry take(std::size_t index) {
    if (threads_.empty()) return examine(paths_[index]);
    return outcomes_[index].get();
  }

 private:
  // Fewer paths than this per thread are not worth the thread.
  static constexpr std::size_t kPathsPerThread = 64;

  void work() {
    for (std::size_t index = next_++; index < tasks_.size() && !stopping_.load(); index = next_++)
      tasks_[index]();
  }

  const std::vector<std::string>& paths_;
  std::vector<std::packaged_task<ListedEntry()>> tasks_;
  std::vector<std::future<ListedEntry>> outcomes_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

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
  std::vector<std::string> listedPaths;
  for (const std::string_view line : splitListLines(content)) {
    if (line.empty() || line.front() == ';') continue;
    listedPaths.push_back(paths::joinPath(root, line));
  }
  EntriesAhead entries(listedPaths);
  for (std::size_t index = 0; index < listedPaths.size(); ++index) {
    const std::string& listedPath = listedPaths[index];
    ListedEntry entry = entries.take(index);
    if (entry.kind == ListedEntry::Kind::missing) {
      platform::writeErrorLine("Warning: File does not exist: '" + listedPath + "'");
      continue;
    }
    if (entry.kind == ListedEntry::Kind::directory) {
      collectFrom(listedPath, listName, catalogue, chain);
      continue;
    }
    // The first script offered under a key stays; later ones are dropped without a word.
    std::string key = entry.name->key();
    catalogue.try_emplace(std::move(key), std::move(*entry.name));
  }

  chain.pop_back();
}

}  // namespace

void collectScripts(std::string_view root, std::string_view listName, Catalogue& catalogue) {
  ReadingChain chain;
  collectFrom(root, listName, catalogue, chain);
}

}  // namespace catalogue
