// Lookups over the generated tables. ASCII, which is nearly all of what scripts hold, is answered by
// arithmetic (the generator checks that the tables agree with it); everything else is a binary search
// over sorted ranges or entries, a dozen steps at most, with no allocation.
#include "text/unicode.h"

#include <algorithm>

#include "text/unicode_tables.h"

namespace text {
namespace {

bool inRanges(const tables::CodePointRange* ranges, std::size_t count, char32_t codePoint) {
  const tables::CodePointRange* end = ranges + count;
  // The first range whose last code point is not below codePoint is the only one that can hold it.
  const auto* found = std::lower_bound(
      ranges, end, codePoint, [](const tables::CodePointRange& r, char32_t c) { return r.last < c; });
  return found != end && found->first <= codePoint;
}

bool isAsciiLetter(char32_t c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

const tables::CaseClassEntry* findCaseClass(char32_t codePoint) {
  const tables::CaseClassEntry* end = tables::kCaseClassIndex + tables::kCaseClassIndexCount;
  const auto* found =
      std::lower_bound(tables::kCaseClassIndex, end, codePoint,
                       [](const tables::CaseClassEntry& e, char32_t c) { return e.codePoint < c; });
  return found != end && found->codePoint == codePoint ? found : nullptr;
}

}  // namespace

bool isWordCharacter(char32_t codePoint) {
  if (codePoint < 0x80)
    return isAsciiLetter(codePoint) || (codePoint >= '0' && codePoint <= '9') || codePoint == '_';
  return inRanges(tables::kWordCharacterRanges, tables::kWordCharacterRangesCount, codePoint);
}

bool isDecimalDigit(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= '0' && codePoint <= '9';
  return inRanges(tables::kDecimalDigitRanges, tables::kDecimalDigitRangesCount, codePoint);
}

bool isWhiteSpace(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint == ' ' || (codePoint >= '\t' && codePoint <= '\r');
  return inRanges(tables::kWhiteSpaceRanges, tables::kWhiteSpaceRangesCount, codePoint);
}

char32_t simpleFold(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 0x20 : codePoint;
  const tables::FoldEntry* end = tables::kFoldMap + tables::kFoldMapCount;
  const auto* found = std::lower_bound(tables::kFoldMap, end, codePoint,
                                       [](const tables::FoldEntry& e, char32_t c) { return e.source < c; });
  return found != end && found->source == codePoint ? found->target : codePoint;
}

CaseClass::CaseClass(const char32_t* members, std::size_t size) : size_(static_cast<std::uint8_t>(size)) {
  std::copy(members, members + size, members_.begin());
}

bool CaseClass::contains(char32_t codePoint) const {
  return std::find(members_.begin(), members_.begin() + size_, codePoint) != members_.begin() + size_;
}

CaseClass caseEquivalents(char32_t codePoint) {
  // Only k and s among ASCII letters have a member outside ASCII; the table answers those.
  if (codePoint < 0x80 && !isAsciiLetter(codePoint)) return CaseClass(&codePoint, 1);
  const tables::CaseClassEntry* entry = findCaseClass(codePoint);
  if (entry == nullptr) return CaseClass(&codePoint, 1);
  return CaseClass(tables::kCaseClassMembers + entry->offset, entry->size);
}

}  // namespace text
