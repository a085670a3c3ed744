// UTF-16LE to UTF-8 on arbitrary bytes. An odd number of bytes fails with the misalignment message and
// nothing else; otherwise the text is valid UTF-8 and, read back as UTF-16, gives the units again, with
// each surrogate that has no partner replaced by U+FFFD.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace {

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "utf16: %s\n", what);
  std::abort();
}

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The units as the conversion is to read them, lone surrogates replaced.
std::vector<char16_t> expectedUnits(std::string_view bytes) {
  std::vector<char16_t> units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (isHighSurrogate(units[i]) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
      ++i;
    } else if (isHighSurrogate(units[i]) || isLowSurrogate(units[i])) {
      units[i] = 0xFFFD;
    }
  }
  return units;
}

// Valid UTF-8 back to UTF-16, through the engine's own decoder (which raises on anything malformed).
std::vector<char16_t> unitsOf(std::string_view text) {
  std::vector<char16_t> units;
  for (std::size_t at = 0; at < text.size();) {
    const text::DecodedCharacter character = text::decodeForward(text, at);
    at += character.length;
    if (character.codePoint >= 0x10000) {
      const char32_t offset = character.codePoint - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(character.codePoint));
    }
  }
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size % 2 != 0) {
    try {
      text::utf16leToUtf8(bytes);
    } catch (const sqlxref::MalformedTextError& failure) {
      check(failure.message() == "array cast misalignment", "odd length failed with another message");
      return 0;
    }
    check(false, "odd length converted without failure");
  }
  const std::string text = text::utf16leToUtf8(bytes);
  check(unitsOf(text) == expectedUnits(bytes), "round trip differs");
  return 0;
}
