// Cutting a list file's content into lines loses nothing and invents nothing: the lines, each followed
// by the line end that closed it (LF, CR LF, a lone CR or FF), put back together give the content
// exactly. A line holds no line-end byte, and only the last line may lack a line end, never when empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace {

void check(bool holds, const char* what, std::size_t line) {
  if (holds) return;
  std::fprintf(stderr, "list lines: %s at line %zu\n", what, line);
  std::abort();
}

bool isLineEndByte(char byte) {
  return byte == '\n' || byte == '\r' || byte == '\xFF';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = catalogue::splitListLines(content);
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    check(content.substr(at, line.size()) == line, "line differs from the content", i);
    for (const char byte : line) check(!isLineEndByte(byte), "line holds a line-end byte", i);
    at += line.size();
    if (at == content.size()) {
      check(i + 1 == lines.size(), "lines after the end of the content", i);
      check(!line.empty(), "empty line opened by a final line end", i);
      break;
    }
    // Whatever follows a line is its line end; CR LF together are one.
    check(isLineEndByte(content[at]), "line not closed by a line end", i);
    const bool crLf = content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n';
    at += crLf ? 2 : 1;
  }
  check(at == content.size(), "content left over after the last line", lines.size());
  return 0;
}
