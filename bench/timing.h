// The benchmarks' own stopwatch, for the peer timings they report beside Google Benchmark's.
#pragma once

#include <chrono>

namespace bench {

// Runs work once and returns its seconds.
template <typename Work>
double seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
