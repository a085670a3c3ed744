#include "catalogue/entries_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace catalogue {
namespace {

// At most this many entries of a list are in flight; new paths are offered when fewer than half are.
constexpr std::size_t kWindow = 8192;
// A list that fills this much of its window is long enough to be worth the threads.
constexpr std::size_t kThreadsFrom = 128;
// Slots a thread claims at once, so that the lock is taken once per few entries.
constexpr std::size_t kBatch = 32;

// Tests a listed path as the reading always has: exists, then is a directory, then its Name. Raises what
// these raise, in that order.
ListedEntry examine(const platform::FileSystem& files, const std::string& path) {
  if (!files.pathExists(path)) return {ListedEntry::Kind::missing, std::nullopt};
  if (files.isDirectory(path)) return {ListedEntry::Kind::directory, std::nullopt};
  return {ListedEntry::Kind::script, Name(path)};
}

}  // namespace

EntriesAhead::EntriesAhead(const platform::FileSystem& files) : files_(files) {}

EntriesAhead::~EntriesAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  claimableOrStopping_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void EntriesAhead::open() {
  const std::lock_guard lock(mutex_);
  windows_.emplace_back();
}

void EntriesAhead::close() {
  const std::lock_guard lock(mutex_);
  windows_.pop_back();
}

std::size_t EntriesAhead::room() const {
  const std::size_t waiting = windows_.back().size();
  return waiting < kWindow / 2 ? kWindow - waiting : 0;
}

bool EntriesAhead::empty() const {
  return windows_.back().size() == 0;
}

void EntriesAhead::offer(std::vector<std::string> paths) {
  if (paths.empty()) return;
  bool worthThreads = false;
  {
    const std::lock_guard lock(mutex_);
    Window& window = windows_.back();
    if (!window.slots) window.slots = std::make_unique<std::deque<Slot>>();
    for (std::string& path : paths) window.slots->emplace_back(std::move(path));
    worthThreads = !threadsStarted_ && window.slots->size() >= kThreadsFrom;
  }
  if (worthThreads) startThreads();
  if (!threads_.empty()) claimableOrStopping_.notify_one();
}

EntriesAhead::Taken EntriesAhead::take() {
  std::unique_lock lock(mutex_);
  Window& window = windows_.back();
  std::deque<Slot>& slots = *window.slots;
  if (window.claimed == 0) {
    // Nobody has got to it: examined here, as a short list's entries always are.
    Taken taken{std::move(slots.front().path), {}};
    slots.pop_front();
    if (slots.empty()) window.slots.reset();
    lock.unlock();
    taken.entry = examine(files_, taken.path);
    return taken;
  }
  // Claimed slots stay where they are until taken, so the wait needs no lock.
  lock.unlock();
  Slot& front = slots.front();
  examined_.waitWhile(front.done, false);
  Taken taken{std::move(front.path), std::move(front.entry)};
  const std::exception_ptr failure = std::move(front.failure);
  lock.lock();
  slots.pop_front();
  --window.claimed;
  if (slots.empty()) window.slots.reset();
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  return taken;
}

void EntriesAhead::startThreads() {
  threadsStarted_ = true;
  const std::size_t count = std::max(1u, std::thread::hardware_concurrency()) - 1;
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // A thread that cannot start leaves the work to those that did, down to the reading thread alone.
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

bool EntriesAhead::claimable() const {
  return !windows_.empty() && windows_.back().claimed < windows_.back().size();
}

void EntriesAhead::work() {
  std::vector<Slot*> batch;
  std::unique_lock lock(mutex_);
  while (true) {
    claimableOrStopping_.wait(lock, [this] { return stopping_ || claimable(); });
    if (stopping_) return;
    // Slots stay where they are until taken, and no slot is taken before it is done.
    Window& window = windows_.back();
    batch.clear();
    while (batch.size() < kBatch && window.claimed < window.size()) {
      batch.push_back(&(*window.slots)[window.claimed++]);
    }
    // Threads wake one another while there is work, rather than all at once for every few entries.
    if (claimable()) claimableOrStopping_.notify_one();
    lock.unlock();
    for (Slot* slot : batch) {
      try {
        slot->entry = examine(files_, slot->path);
      } catch (...) {
        // Carried to the reading thread, which raises it where the reading reaches this line.
        slot->failure = std::current_exception();
      }
      slot->done.store(true);
      examined_.wakeAll();
    }
    lock.lock();
  }
}

}  // namespace catalogue
