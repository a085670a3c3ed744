#include "deps/html/script_json.h"

#include "deps/lexer/lexer.h"

namespace deps {

// Characters are stepped over as the lexer steps over them, so that a count agrees with its columns.
std::size_t countCharacters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += stepCharacter(text, at).length) ++count;
  return count;
}

std::string_view characterSlice(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t at = 0;
  for (; start > 0 && at < text.size(); --start) at += stepCharacter(text, at).length;
  std::size_t end = at;
  for (; count > 0 && end < text.size(); --count) end += stepCharacter(text, end).length;
  return text.substr(at, end - at);
}

}  // namespace deps
