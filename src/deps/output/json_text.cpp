// JSON string escaping over runs: bytes that need nothing are appended a run at a time, so that the
// common case (ASCII names and paths) costs a scan and one append per string.
#include "deps/output/json_text.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

// Whether the ASCII byte can stand as it is.
bool isPlainAscii(unsigned char byte, JsonEscaping escaping) {
  if (byte < 0x20 || byte == '"' || byte == '\\') return false;
  return escaping == JsonEscaping::standard || (byte != '<' && byte != '>' && byte != '&');
}

void appendEscapedAscii(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default:
      static constexpr char kHex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
  }
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The high bit of each byte of word that is zero.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
  return (word - kOnes) & ~word & kHigh;
}

// Past the 8-byte words from at on that need no escaping in standard JSON: ASCII, no control
// character, quote or backslash. Names and paths are nearly all such words.
std::size_t plainWordsEnd(std::string_view text, std::size_t at) {
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    // Bytes below 0x20 have no bit of 0x60 set; every other byte has one.
    const std::uint64_t special = (word & kHigh) | zeroBytes(word & (kOnes * 0x60)) |
                                  zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\'));
    if (special != 0) break;
  }
  return at;
}

// Line and paragraph separators end a line in JavaScript sources older than ES2019.
bool isScriptLineBreak(char32_t codePoint) {
  return codePoint == U'\u2028' || codePoint == U'\u2029';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text, JsonEscaping escaping) {
  out.push_back('"');
  std::size_t runStart = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (escaping == JsonEscaping::standard) at = plainWordsEnd(text, at);
    if (at == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 && isPlainAscii(byte, escaping)) {
      ++at;
      continue;
    }
    if (byte < 0x80) {
      out.append(text.substr(runStart, at - runStart));
      appendEscapedAscii(out, byte);
      runStart = ++at;
      continue;
    }
    const auto decoded = text::tryDecodeForward(text, at);
    if (decoded && !(escaping == JsonEscaping::script && isScriptLineBreak(decoded->codePoint))) {
      at += decoded->length;
      continue;
    }
    out.append(text.substr(runStart, at - runStart));
    if (decoded) {
      out.append(decoded->codePoint == U'\u2028' ? "\\u2028" : "\\u2029");
      at += decoded->length;
    } else {
      out.append(replacementCharacter);
      ++at;
    }
    runStart = at;
  }
  out.append(text.substr(runStart));
  out.push_back('"');
}

void appendJsonValue(std::string& out, const Value& value, JsonEscaping escaping) {
  std::visit(
      [&](const auto& content) {
        using Content = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<Content, std::nullptr_t>) {
          out.append("null");
        } else if constexpr (std::is_same_v<Content, std::string>) {
          appendJsonString(out, content, escaping);
        } else if constexpr (std::is_same_v<Content, std::int64_t>) {
          out.append(std::to_string(content));
        } else if constexpr (std::is_same_v<Content, bool>) {
          out.append(content ? "true" : "false");
        } else {
          out.push_back('[');
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) out.push_back(',');
            if constexpr (std::is_same_v<Content, Texts>) {
              appendJsonString(out, content[i], escaping);
            } else {
              appendJsonObject(out, content[i], escaping);
            }
          }
          out.push_back(']');
        }
      },
      value.content);
}

void appendJsonObject(std::string& out, const Record& fields, JsonEscaping escaping) {
  out.push_back('{');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    appendJsonString(out, fields[i].name, escaping);
    out.push_back(':');
    appendJsonValue(out, fields[i].value, escaping);
  }
  out.push_back('}');
}

}  // namespace deps
