// The list reader's look-ahead: the entries of the lists being read, examined ahead on other threads.
// Testing a path (exists, directory) and matching it against the script path pattern take most of the
// time of reading a long list, so a few threads do that ahead of the reading thread, which still takes
// the entries in line order and does everything that shows (warnings, the lists of directories, the
// catalogue). What examining an entry raised is raised when the reading takes that entry, and never if
// it does not get there.
//
// One set of threads serves the whole reading, and only the innermost open list is worked on: a list
// whose reading is interrupted by a directory's list keeps the entries already examined and is worked
// on again when it is back on top. At most a fixed window of entries per list is in flight, so that
// memory follows the catalogue, not the length of a list.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/name.h"
#include "platform/file_system.h"
#include "work/wakeup.h"

namespace catalogue {

// What a listed path turned out to be: missing, a directory (whose list is read next), or a script with
// its Name.
struct ListedEntry {
  enum class Kind { missing, directory, script } kind = Kind::missing;
  std::optional<Name> name;
};

class EntriesAhead {
 public:
  explicit EntriesAhead(const platform::FileSystem& files);
  EntriesAhead(const EntriesAhead&) = delete;
  EntriesAhead& operator=(const EntriesAhead&) = delete;
  ~EntriesAhead();

  // A list opens on top of the others, and closes (with nothing of it left to take) back to the one below.
  void open();
  void close();

  // How many more paths the innermost list should offer now: none while its window is well filled.
  std::size_t room() const;
  // The innermost list's next listed paths, in line order.
  void offer(std::vector<std::string> paths);
  // Whether the innermost list has entries offered and not yet taken.
  bool empty() const;

  struct Taken {
    std::string path;
    ListedEntry entry;
  };
  // The innermost list's first entry not yet taken, examined. Raises what examining it raised.
  Taken take();

 private:
  struct Slot {
    explicit Slot(std::string listedPath) : path(std::move(listedPath)) {}
    std::string path;
    ListedEntry entry;
    std::exception_ptr failure;
    std::atomic<bool> done{false};  // set once entry or failure is written
  };
  struct Window {
    std::unique_ptr<std::deque<Slot>> slots;  // made when first offered to: a short list costs nothing
    std::size_t claimed = 0;                  // slots from the front being examined or examined
    std::size_t size() const { return slots ? slots->size() : 0; }
  };

  void startThreads();
  void work();
  bool claimable() const;

  const platform::FileSystem& files_;
  // The open lists, innermost last. Only the reading thread adds and removes slots (under mutex_), so
  // it reads their number without the lock.
  std::vector<Window> windows_;
  mutable std::mutex mutex_;
  std::condition_variable claimableOrStopping_;
  // The reading thread sleeps here for the slot it takes. Not std::atomic::wait, whose notify mingw-w64's
  // GCC 12 can lose (the reading thread then sleeps for ever on a slot that is done).
  work::Wakeup examined_;
  bool stopping_ = false;
  bool threadsStarted_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace catalogue
