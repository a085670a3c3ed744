// Cutting a list's content into lines one at a time, so that a long list is never held as lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace catalogue {

// A position in a list's content. The content is passed to each call, so that it may move meanwhile.
class ListLineCursor {
 public:
  // The line that starts at the position, which then moves past its line end; none after the last.
  std::optional<std::string_view> next(std::string_view content);

 private:
  std::size_t at_ = 0;
};

}  // namespace catalogue
