#include "catalogue/catalogue.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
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

// The Names of one list's lines, built ahead on other threads. Matching a path against the script path
// pattern costs about as much as the two attribute reads of the path, and those must stay on the reading
// thread in line order, since warnings and failures depend on them; the Names need not. A Name built
// ahead is taken only where the reading builds one, so one for a directory or a missing path is dropped,
// and what the building of a taken one raised (it travels in a packaged task's future) is raised at the
// very point the reading always raised it, and never if the reading does not get there.
class NamesAhead {
 public:
  explicit NamesAhead(const std::vector<std::string>& paths) : paths_(paths) {
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()) - 1,
                                                      paths.size() / kPathsPerThread);
    if (threads == 0) return;
    // The futures exist before any thread starts, so that the reading thread can wait on them.
    tasks_.reserve(paths.size());
    outcomes_.reserve(paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
      tasks_.emplace_back([this, index] { return Name(paths_[index]); });
      outcomes_.push_back(tasks_.back().get_future());
    }
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { build(); });
  }
  NamesAhead(const NamesAhead&) = delete;
  NamesAhead& operator=(const NamesAhead&) = delete;
  ~NamesAhead() {
    stopping_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }

  // The Name of paths[index], built ahead or, for a short list, here.
  Name take(std::size_t index) {
    if (threads_.empty()) return Name(paths_[index]);
    return outcomes_[index].get();
  }

 private:
  // Fewer paths than this per thread are not worth the thread.
  static constexpr std::size_t kPathsPerThread = 64;

  void build() {
    for (std::size_t index = next_++; index < tasks_.size() && !stopping_.load(); index = next_++)
      tasks_[index]();
  }

  const std::vector<std::string>& paths_;
  std::vector<std::packaged_task<Name()>> tasks_;
  std::vector<std::future<Name>> outcomes_;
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
  NamesAhead names(listedPaths);
  for (std::size_t index = 0; index < listedPaths.size(); ++index) {
    const std::string& listedPath = listedPaths[index];
    if (!platform::pathExists(listedPath)) {
      platform::writeErrorLine("Warning: File does not exist: '" + listedPath + "'");
      continue;
    }
    if (platform::isDirectory(listedPath)) {
      collectFrom(listedPath, listName, catalogue, chain);
      continue;
    }
    Name name = names.take(index);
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
