#include "text/utf16.h"

#include "failure.h"
#include "text/utf8.h"

namespace text {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string utf16leToUtf8(std::string_view units) {
  if (units.size() % 2 != 0) throw sqlxref::MalformedTextError("array cast misalignment");
  const auto unitAt = [units](std::size_t index) {
    return static_cast<char32_t>(static_cast<unsigned char>(units[2 * index]) |
                                 (static_cast<unsigned char>(units[2 * index + 1]) << 8));
  };
  const std::size_t count = units.size() / 2;
  std::string text;
  // Most script text is ASCII, one byte per unit; other text grows the buffer as it needs.
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t unit = unitAt(i);
    if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(unitAt(i + 1))) {
      appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      // A lone surrogate has no UTF-8 form; the replacement character keeps the text searchable.
      appendUtf8(text, kReplacementCharacter);
    } else {
      appendUtf8(text, unit);
    }
  }
  return text;
}

}  // namespace text
