// A bound on the bytes that work holds at once (texts loaded ahead of their turn, for instance).
#pragma once

#include <atomic>
#include <cstdint>

#include "work/wakeup.h"

namespace work {

// A claim waits while the bytes held and its own would pass the limit; a claim made when nothing is held
// always proceeds, however large, so that the largest item still gets through alone. At most the larger
// of the limit and the largest claim is held at once.
class ByteBudget {
 public:
  explicit ByteBudget(std::uint64_t limit) : limit_(limit) {}

  class Claim {
   public:
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { budget_.release(bytes_); }

   private:
    friend class ByteBudget;
    Claim(ByteBudget& budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    ByteBudget& budget_;
    std::uint64_t bytes_;
  };

  // Waits for room, and holds the bytes until the claim ends.
  [[nodiscard]] Claim claim(std::uint64_t bytes) {
    std::uint64_t held = held_.load();
    for (;;) {
      if (held == 0 || held + bytes <= limit_) {
        if (held_.compare_exchange_weak(held, held + bytes)) return Claim(*this, bytes);
        continue;
      }
      wakeup_.waitWhile(held_, held);
      held = held_.load();
    }
  }

  std::uint64_t held() const { return held_.load(); }

 private:
  void release(std::uint64_t bytes) {
    if (bytes == 0) return;
    held_.fetch_sub(bytes);
    wakeup_.wakeAll();
  }

  const std::uint64_t limit_;
  std::atomic<std::uint64_t> held_{0};
  Wakeup wakeup_;
};

}  // namespace work
