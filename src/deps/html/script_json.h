// Characters of a script line as the lexer counts them, for the evidence the page shows.
#pragma once

#include <string>
#include <string_view>

namespace deps {

// The number of characters in text as the lexer counts them (a malformed sequence is one).
std::size_t countCharacters(std::string_view text);

// The characters [start, start + count) of text, clamped to its length, as bytes of text.
std::string_view characterSlice(std::string_view text, std::size_t start, std::size_t count);

}  // namespace deps
