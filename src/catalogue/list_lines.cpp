#include "catalogue/catalogue.h"

namespace catalogue {

std::vector<std::string_view> splitListLines(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  std::size_t at = 0;
  while (at < content.size()) {
    const char byte = content[at];
    // FF never occurs in UTF-8, so lists may use it as a line end like LF.
    if (byte == '\n' || byte == '\r' || byte == '\xFF') {
      lines.push_back(content.substr(begin, at - begin));
      const bool crLf = byte == '\r' && at + 1 < content.size() && content[at + 1] == '\n';
      at += crLf ? 2 : 1;
      begin = at;
    } else {
      ++at;
    }
  }
  if (begin < content.size()) lines.push_back(content.substr(begin));
  return lines;
}

}  // namespace catalogue
