// Valid UTF-8 out of any bytes, for the writers of this folder (not part of its interface).
//
// Texts come from other people's files. A byte that begins no valid UTF-8 character (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a value above U+10FFFF) is
// taken alone and stands for U+FFFD, and the next byte is looked at afresh; so every output is valid
// UTF-8 and a bad byte never swallows a good character after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace deps {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Calls each(bytes, codePoint) for every character of text, in order; a malformed byte comes as the
// bytes of U+FFFD.
template <typename Each>
void forEachCharacter(std::string_view text, Each&& each) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      each(text.substr(at, 1), char32_t{byte});
      ++at;
      continue;
    }
    const auto decoded = text::tryDecodeForward(text, at);
    if (!decoded) {
      each(replacementCharacter, U'\uFFFD');
      ++at;
      continue;
    }
    each(text.substr(at, decoded->length), decoded->codePoint);
    at += decoded->length;
  }
}

// The number of characters of text, each malformed byte counting as one.
std::size_t characterCount(std::string_view text);

}  // namespace deps
