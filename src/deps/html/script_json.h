// JSON strings that may stand inside an HTML <script> element.
#pragma once

#include <string>
#include <string_view>

namespace deps {

// Appends text as a quoted JSON string: quote, backslash and control characters escaped as JSON requires,
// and < > & U+2028 U+2029 as \uXXXX so that the string can never end or comment out the element, nor
// break a JavaScript string. Each maximal malformed UTF-8 sequence becomes one U+FFFD.
void appendScriptJsonString(std::string& out, std::string_view text);

// The number of Unicode characters in text, each malformed sequence counting as one.
std::size_t characterCount(std::string_view text);

// The characters [start, start + count) of text, clamped to its length, as bytes of text.
std::string_view characterSlice(std::string_view text, std::size_t start, std::size_t count);

}  // namespace deps
