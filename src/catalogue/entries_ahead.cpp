#include "catalogue/entries_ahead.h"

#include <algorithm>
#include <utility>

#include "paths/path_rules.h"
#include "work/pool.h"

namespace catalogue {
namespace {

// Entries of a list in flight: the root's list may have this many, each list inside one half of what
// the one around it may have, and none fewer than a few per worker. A wide window lets the threads run
// far ahead and sleep between wake-ups that each free many slots; halving it with the depth keeps what
// all open lists hold at once below twice the widest window plus the few per worker of each level.
constexpr std::size_t kWidestWindow = 8192;
constexpr std::size_t kWindowPerWorker = 4;

std::size_t windowAt(std::size_t depth, std::size_t count) {
  const std::size_t narrowest = kWindowPerWorker * work::sharedPool().workers();
  const std::size_t wide = depth < 16 ? kWidestWindow >> depth : 0;
  return std::min(count, std::max(narrowest, wide));
}

bool isEntry(std::string_view line) {
  return !line.empty() && line.front() != ';';
}

std::size_t countEntries(std::string_view content) {
  std::size_t count = 0;
  ListLineCursor lines;
  for (std::optional<std::string_view> line = lines.next(content); line; line = lines.next(content)) {
    if (isEntry(*line)) ++count;
  }
  return count;
}

// Tests a listed path as the reading always has: exists, then is a directory, then its Name. Raises what
// these raise, in that order.
ListedEntry examine(const platform::FileSystem& files, const std::string& path) {
  if (!files.pathExists(path)) return {ListedEntry::Kind::missing, std::nullopt};
  if (files.isDirectory(path)) return {ListedEntry::Kind::directory, std::nullopt};
  return {ListedEntry::Kind::script, Name(path)};
}

}  // namespace

ListEntries::ListEntries(const platform::FileSystem& files, std::string directory, std::string content,
                         std::size_t depth)
    : directory_(std::move(directory)),
      content_(std::move(content)),
      count_(countEntries(content_)),
      paths_(windowAt(depth, count_)) {
  // The threads may claim the window's first jobs as soon as the batch is made, and each later job only
  // once the take before it has let its slot go: offerNext fills a job's path before either.
  offerNext();
  batch_.emplace(work::sharedPool(), count_, paths_.size(),
                 [this, &files](std::size_t index, std::size_t, ListedEntry& entry) {
                   entry = examine(files, paths_[index % paths_.size()]);
                 });
}

// Path i goes where path i - window was, which was taken before the take that lets job i be claimed.
void ListEntries::offerNext() {
  while (offered_ < count_ && offered_ < taken_ + paths_.size()) {
    std::optional<std::string_view> line = lines_.next(content_);
    while (!isEntry(*line)) line = lines_.next(content_);
    paths_[offered_ % paths_.size()] = paths::joinPath(directory_, *line);
    ++offered_;
  }
}

std::optional<ListEntries::Taken> ListEntries::next() {
  if (taken_ == count_) return std::nullopt;
  offerNext();
  ListedEntry& entry = batch_->take();
  Taken taken{std::move(paths_[taken_ % paths_.size()]), std::move(entry)};
  ++taken_;
  return taken;
}

}  // namespace catalogue
