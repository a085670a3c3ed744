// The decoder reads a sequence strictly in order: the lead byte, then each continuation byte, and only
// once all are read does it judge the value (overlong, surrogate, out of range). So a sequence that the
// end of the text cuts off is reported as such even when its value would have been wrong too.
#include "text/utf8.h"

#include <string>

#include "failure.h"

namespace text {
namespace {

// The first byte and the continuation bytes directly after it, at most 4.
std::size_t offendingLength(std::string_view text, std::size_t position) {
  // Starts at 1 so that the byte at position counts whatever it is. For E2 82 41 the result is 2,
  // as 41 is no continuation byte.
  std::size_t length = 1;
  while (length < 4 && position + length < text.size() &&
         isContinuationByte(static_cast<unsigned char>(text[position + length]))) {
    ++length;
  }
  return length;
}

// The default argument is evaluated at the call, so the error carries the place that called
// failAt. The index is the caller's choice: for forward decoding it is the number of offending
// bytes, not their position in the text.
[[noreturn]] void failAt(const char* what, std::size_t index,
                         std::source_location where = std::source_location::current()) {
  throw sqlxref::MalformedTextError(std::string(what) + " (at index " + std::to_string(index) + ")", where);
}

[[noreturn]] void failInvalid(std::string_view text, std::size_t position) {
  failAt("Invalid UTF-8 sequence", offendingLength(text, position));
}

}  // namespace

namespace {

enum class Fault { none, invalid, cutOff };

struct Decoded {
  DecodedCharacter character;
  Fault fault = Fault::none;
};

// Reports a fault instead of throwing, so that the raising and the optional decoder can share it.
// The position must lie inside the text. Each continuation byte adds six bits: E2 82 AC goes from
// 0x2 over 0x82 to 0x20AC.
Decoded decodeAt(std::string_view text, std::size_t position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) return {{lead, 1}};
  std::size_t length;
  char32_t value;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {{}, Fault::invalid};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Tested before the byte is read: E2 82 at the end of the text is cut off, while E2 41 is
    // invalid.
    if (position + i >= text.size()) return {{}, Fault::cutOff};
    const auto next = static_cast<unsigned char>(text[position + i]);
    if (!isContinuationByte(next)) return {{}, Fault::invalid};
    value = (value << 6) | (next & 0x3F);
  }
  // Indexed by sequence length; a shorter form exists for any value below the entry. C1 BF yields
  // 0x7F, which is under 0x80 and therefore overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    return {{}, Fault::invalid};
  }
  return {{value, length}};
}

}  // namespace

DecodedCharacter decodeForward(std::string_view text, std::size_t position) {
  const Decoded decoded = decodeAt(text, position);
  // The two failing cases need no break because the functions they call never return.
  switch (decoded.fault) {
    case Fault::none:
      break;
    case Fault::invalid:
      failInvalid(text, position);
    case Fault::cutOff:
      failAt("Attempted to decode past the end of a string", offendingLength(text, position));
  }
  return decoded.character;
}

std::optional<DecodedCharacter> tryDecodeForward(std::string_view text, std::size_t position) {
  const Decoded decoded = decodeAt(text, position);
  if (decoded.fault != Fault::none) return std::nullopt;
  return decoded.character;
}

// The position is the end of the character, one past its last byte, and must be at least 1.
DecodedCharacter decodeBackward(std::string_view text, std::size_t position) {
  std::size_t start = position - 1;
  if (isContinuationByte(static_cast<unsigned char>(text[start]))) {
    // Counts bytes back from position until one is no continuation byte. For E2 82 AC and position
    // 3 it stops at 3, so start is 0.
    std::size_t back = 2;
    while (back <= 4 && back <= position &&
           isContinuationByte(static_cast<unsigned char>(text[position - back]))) {
      ++back;
    }
    if (back > 4 || back > position) failAt("Not the end of the UTF sequence", position);
    start = position - back;
  }
  const DecodedCharacter character = decodeForward(text, start);
  // Continuation bytes left over after the character: in 41 80 with position 2, the character at 0
  // has length 1, so one stray byte is reported.
  if (start + character.length < position)
    failAt("Invalid UTF-8 sequence", position - start - character.length);
  return character;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    const std::optional<DecodedCharacter> character = tryDecodeForward(text, position);
    if (!character) return false;
    // The length is at least 1 after a successful decode, so the loop ends; an empty text is
    // valid.
    position += character->length;
  }
  return true;
}

void validateUtf8(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    position += decodeForward(text, position).length;
  }
}

}  // namespace text
