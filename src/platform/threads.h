// Threads and the processors they may run on.
#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>

namespace platform {

// The processors this process may run on (its CPU affinity), at least one.
std::size_t usableProcessors();

// Starts a thread running body. Raises std::system_error when the system cannot start one, as
// std::jthread does; with SQLXREF_THREAD_LIMIT=N in the environment (read once), every start after the
// first N of the process fails that way too, so that tests can see a run through it.
std::jthread startThread(std::function<void(std::stop_token)> body);

}  // namespace platform
