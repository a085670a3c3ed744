/*
 * Starts threads behind a counter shared by the whole process, which refuses starts past a limit
 * read from the environment.
 */
#include "platform/threads.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

std::size_t threadLimit() {
  const char* const setting = std::getenv("SQLXREF_THREAD_LIMIT");
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  if (setting == nullptr) return limit;
  const std::string_view text(setting);
  // Text without a leading number, or one too large, leaves limit at its maximum: no limit.
  std::from_chars(text.data(), text.data() + text.size(), limit);
  return limit;
}

}  // namespace

std::jthread startThread(std::function<void(std::stop_token)> body) {
  static const std::size_t limit = threadLimit();
  static std::atomic<std::size_t> started{0};
  // fetch_add gives the count before this start: with a limit of 2, the third sees 2 and throws.
  if (started.fetch_add(1) >= limit)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "thread limit of SQLXREF_THREAD_LIMIT");
  return std::jthread(std::move(body));
}

}  // namespace platform
