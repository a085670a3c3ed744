// UTF-8 as every module reads it: one character at a time, only where a reader looks (the pattern
// engine above all), with the exact failures that a malformed subject raises.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace text {

struct DecodedCharacter {
  char32_t codePoint = 0;
  std::size_t length = 0;  // bytes taken, 1 to 4
};

// Decodes the character that begins at byte position, which must be inside text. Raises
// MalformedTextError "Invalid UTF-8 sequence (at index N)" for a byte that cannot begin a character, a
// wrong continuation byte, an overlong form, a surrogate or a value above U+10FFFF, and "Attempted to
// decode past the end of a string (at index N)" for a sequence cut off by the end of text. N counts the
// sequence's first byte and the continuation bytes directly after it, at most 4.
DecodedCharacter decodeForward(std::string_view text, std::size_t position);

// The character that begins at byte position, or nothing when decodeForward would raise there. For texts
// that are not subjects (pattern texts), whose faults are reported in other words.
std::optional<DecodedCharacter> tryDecodeForward(std::string_view text, std::size_t position);

// Decodes the character that ends at byte position, which must be in 1..text.size(). Raises
// "Not the end of the UTF sequence (at index P)" when no lead byte stands within four bytes before
// position, "Invalid UTF-8 sequence (at index K)" when the character found ends K bytes before position,
// and the failures of decodeForward.
DecodedCharacter decodeBackward(std::string_view text, std::size_t position);

// Whether every character of text decodes; never raises.
bool isValidUtf8(std::string_view text);

// Raises as decodeForward does at the first malformed character of text.
void validateUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (at most U+10FFFF) to out.
template <typename String>
void appendUtf8(String& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

inline bool isContinuationByte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace text
