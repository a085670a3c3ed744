// The fork-join hook that searches take, so that they can split a long text without starting threads.
#pragma once

#include <cstddef>
#include <functional>

namespace work {

// Runs part(0) .. part(count - 1), possibly at once on other threads, and returns when all have ended.
using RunParts = std::function<void(std::size_t count, const std::function<void(std::size_t part)>& part)>;

}  // namespace work
