// The generated tables behind unicode.h; only unicode.cpp reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text::tables {

struct CodePointRange {
  char32_t first;
  char32_t last;  // inclusive
};

struct FoldEntry {
  char32_t source;
  char32_t target;
};

// A code point of a class of two or more, and where its class stands in kCaseClassMembers.
struct CaseClassEntry {
  char32_t codePoint;
  std::uint16_t offset;
  std::uint8_t size;
};

extern const char kUnicodeVersion[];
extern const CodePointRange kWordCharacterRanges[];
extern const std::size_t kWordCharacterRangesCount;
extern const CodePointRange kDecimalDigitRanges[];
extern const std::size_t kDecimalDigitRangesCount;
extern const CodePointRange kWhiteSpaceRanges[];
extern const std::size_t kWhiteSpaceRangesCount;
extern const FoldEntry kFoldMap[];
extern const std::size_t kFoldMapCount;
extern const char32_t kCaseClassMembers[];
extern const CaseClassEntry kCaseClassIndex[];
extern const std::size_t kCaseClassIndexCount;

}  // namespace text::tables
