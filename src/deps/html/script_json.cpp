#include "deps/html/script_json.h"

#include <cstdint>

namespace deps {
namespace {

struct Decoded {
  char32_t character;
  std::size_t length;  // bytes taken: the whole sequence, or its maximal malformed start
  bool valid;
};

// One character at text[at], by the well-formedness table of UTF-8: the second byte's range depends on the
// first (no overlong forms, no surrogates, nothing past U+10FFFF), later ones are 80..BF.
Decoded decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  char32_t character = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, character = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, character = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, character = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size() || byte(at + i) < low || byte(at + i) > high) return {0xFFFD, i, false};
    character = (character << 6) | (byte(at + i) & 0x3Fu);
    low = 0x80, high = 0xBF;
  }
  return {character, length, true};
}

void appendEscape(std::string& out, char32_t character) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(character >> shift) & 0xFu];
}

}  // namespace

void appendScriptJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decodeAt(text, at);
    const char32_t c = decoded.character;
    if (!decoded.valid) {
      out += "\xEF\xBF\xBD";
    } else if (c == '"' || c == '\\') {
      out += '\\', out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029) {
      appendEscape(out, c);
    } else {
      out.append(text, at, decoded.length);
    }
    at += decoded.length;
  }
  out += '"';
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += decodeAt(text, at).length) ++count;
  return count;
}

std::string_view characterSlice(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t at = 0;
  for (; start > 0 && at < text.size(); --start) at += decodeAt(text, at).length;
  std::size_t end = at;
  for (; count > 0 && end < text.size(); --count) end += decodeAt(text, end).length;
  return text.substr(at, end - at);
}

}  // namespace deps
