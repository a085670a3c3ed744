/*
 * Yields views into the caller's content, so the lines are valid only while that content stays
 * alive and in place.
 */
#include "catalogue/list_lines.h"

#include "catalogue/catalogue.h"

namespace catalogue {

std::optional<std::string_view> ListLineCursor::next(std::string_view content) {
  if (at_ >= content.size()) return std::nullopt;
  const std::size_t begin = at_;
  while (at_ < content.size()) {
    const char byte = content[at_];
    // FF never occurs in UTF-8, so lists may use it as a line end like LF.
    if (byte == '\n' || byte == '\r' || byte == '\xFF') {
      const std::string_view line = content.substr(begin, at_ - begin);
      // The bound is tested before the next byte is read, so a CR that ends the content ends its
      // line alone.
      const bool crLf = byte == '\r' && at_ + 1 < content.size() && content[at_ + 1] == '\n';
      at_ += crLf ? 2 : 1;
      return line;
    }
    ++at_;
  }
  // Leaves at_ at the end of the content, so the next call gives none.
  return content.substr(begin);
}

std::vector<std::string_view> splitListLines(std::string_view content) {
  std::vector<std::string_view> lines;
  ListLineCursor cursor;
  for (std::optional<std::string_view> line = cursor.next(content); line; line = cursor.next(content)) {
    lines.push_back(*line);
  }
  return lines;
}

}  // namespace catalogue
