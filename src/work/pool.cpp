#include "work/pool.h"

#include <exception>
#include <system_error>

namespace work {
namespace {

// One fork-join call: parts handed out by fetch-and-add, each one's failure kept for the caller.
class PartCall final : public Source {
 public:
  PartCall(std::size_t count, const std::function<void(std::size_t)>& part)
      : count_(count), part_(part), failures_(count) {}

  bool runOne(std::size_t) override {
    const std::size_t part = next_.fetch_add(1);
    if (part >= count_) return false;
    // Kept, not handled: the caller raises it once every part has ended.
    try {
      part_(part);
    } catch (...) {
      failures_[part] = std::current_exception();
    }
    if (ended_.fetch_add(1) + 1 == count_) done_.wakeAll();
    return true;
  }

  void waitForAll() {
    for (std::size_t ended = ended_.load(); ended != count_; ended = ended_.load())
      done_.waitWhile(ended_, ended);
  }

  void raiseFirstFailure() const {
    for (const std::exception_ptr& failure : failures_) {
      if (failure) std::rethrow_exception(failure);
    }
  }

 private:
  const std::size_t count_;
  const std::function<void(std::size_t)>& part_;
  std::vector<std::exception_ptr> failures_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> ended_{0};
  Wakeup done_;
};

}  // namespace

Pool::Pool(std::size_t threads, const ThreadStart& start) {
  threads_.reserve(threads);
  for (std::size_t worker = 0; worker < threads; ++worker) {
    // A thread that cannot start is no failure of the run: the work needs none but the caller.
    try {
      threads_.push_back(start([this, worker](std::stop_token stop) { serve(worker, stop); }));
    } catch (const std::system_error&) {
      break;
    }
  }
}

Pool::~Pool() {
  for (std::jthread& thread : threads_) thread.request_stop();
  wake_.fetch_add(1);
  wakeup_.wakeAll();
  // The jthreads join as they go.
}

void Pool::wakeIdle() {
  if (idle_.load() == 0) return;
  wake_.fetch_add(1);
  wakeup_.wakeAll();
}

std::size_t Pool::enroll(Source& source) {
  return enrollIn(batches_, source);
}

void Pool::withdraw(std::size_t entry) {
  withdrawEntry(batches_[entry]);
}

template <std::size_t N>
std::size_t Pool::enrollIn(std::array<Entry, N>& table, Source& source) {
  if (threads_.empty()) return kNotEnrolled;
  for (std::size_t i = 0; i < N; ++i) {
    bool taken = false;
    if (!table[i].taken.compare_exchange_strong(taken, true)) continue;
    table[i].source.store(&source);
    wakeIdle();
    return i;
  }
  return kNotEnrolled;
}

void Pool::withdrawEntry(Entry& entry) {
  entry.source.store(nullptr);
  for (std::uint32_t inside = entry.inside.load(); inside != 0; inside = entry.inside.load())
    left_.waitWhile(entry.inside, inside);
  entry.taken.store(false);
}

template <std::size_t N>
bool Pool::runFrom(std::array<Entry, N>& table, std::size_t worker) {
  for (Entry& entry : table) {
    if (entry.source.load() == nullptr) continue;
    // Counted inside before the source is looked at again, so that a withdrawal either is seen here or
    // waits for this thread.
    entry.inside.fetch_add(1);
    Source* const source = entry.source.load();
    const bool ran = source != nullptr && source->runOne(worker);
    entry.inside.fetch_sub(1);
    left_.wakeAll();
    if (ran) return true;
  }
  return false;
}

bool Pool::runSomething(std::size_t worker) {
  if (openPartCalls_.load() > 0 && runFrom(partCalls_, worker)) return true;
  return runFrom(batches_, worker);
}

void Pool::serve(std::size_t worker, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    if (runSomething(worker)) continue;
    // Counted as idle, and the wake count read, before the last look: a source enrolled or a room made
    // after that look wakes this thread, one made before it is seen.
    idle_.fetch_add(1);
    const std::uint32_t wake = wake_.load();
    if (!stop.stop_requested() && !runSomething(worker)) wakeup_.waitWhile(wake_, wake);
    idle_.fetch_sub(1);
  }
}

void Pool::runParts(std::size_t count, const std::function<void(std::size_t)>& part) {
  const auto runHere = [&] {
    for (std::size_t i = 0; i < count; ++i) part(i);
  };
  if (count < 2) return runHere();
  PartCall call(count, part);
  const std::size_t entry = enrollIn(partCalls_, call);
  if (entry == kNotEnrolled) return runHere();
  openPartCalls_.fetch_add(1);
  wakeIdle();
  while (call.runOne(callerWorker())) {
  }
  call.waitForAll();
  openPartCalls_.fetch_sub(1);
  withdrawEntry(partCalls_[entry]);
  call.raiseFirstFailure();
}

Pool& sharedPool() {
  static Pool pool(platform::usableProcessors());
  return pool;
}

}  // namespace work
