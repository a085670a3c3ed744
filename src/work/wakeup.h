// Sleeping until an atomic leaves a value, and waking the sleepers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <type_traits>

namespace work {

// A mutex and a condition variable that only sleepers and those who wake them take. Not
// std::atomic::wait: in mingw-w64's GCC 12 its notify can fall between a waiter's last look and its
// sleep, and that waiter then sleeps for ever.
class Wakeup {
 public:
  template <typename T>
  void waitWhile(const std::atomic<T>& value, std::type_identity_t<T> old) {
    if (value.load() != old) return;
    std::unique_lock lock(mutex_);
    // Counted before the look under the lock, so that a waker that stored the new value after that look
    // sees a sleeper, and takes the lock, which this thread gives up only inside wait.
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return value.load() != old; });
    sleepers_.fetch_sub(1);
  }

  // After the store that sleepers wait for.
  void wakeAll() {
    if (sleepers_.load() == 0) return;
    { const std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<std::size_t> sleepers_{0};
};

}  // namespace work
