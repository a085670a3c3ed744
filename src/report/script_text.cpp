#include "report/script_text.h"

#include "platform/files.h"
#include "text/utf16.h"

namespace report {

std::string loadScriptText(std::string_view path) {
  std::string content = platform::readWholeFile(path);
  // Only the UTF-16LE mark is recognised; every other file is taken as UTF-8, byte for byte.
  if (content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE') {
    return text::utf16leToUtf8(std::string_view(content).substr(2));
  }
  return content;
}

}  // namespace report
