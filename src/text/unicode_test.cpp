/*
 * Checks the Unicode lookups from two sides. Tables of chosen code points pin down the expected
 * properties, foldings and class members, and a sweep over the whole code space then holds
 * simpleFold and caseEquivalents against each other without expected values. Neither side replaces
 * the other: a simpleFold that returned its argument, with classes of one member, would pass the
 * sweep, and only the chosen cases would show it.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace text {
namespace {

// The expected answers of the three predicates for one code point. Decimal digits are word
// characters too, so a row with digit set also has word set.
struct PropertyCase {
  char32_t codePoint;
  bool word;
  bool digit;
  bool space;
  const char* what;
};

// The ASCII rows sit on both sides of the bounds because code points below 0x80 are answered by
// comparisons, not by the tables. The letter check sets bit 0x20 first: '@' (0x40) becomes 0x60,
// one below 'a', and '[' (0x5B) becomes 0x7B, one above 'z'. From 0x80 on the range search
// answers, and the pair 0x2A6DF and 0x2A6E0 checks that the last code point of a range still
// belongs to it.
TEST(UnicodeProperties, ClassifiesCharacters) {
  const PropertyCase cases[] = {
      {U'a', true, false, false, "ASCII lower-case letter"},
      {U'Z', true, false, false, "ASCII upper-case letter"},
      {U'0', true, true, false, "ASCII digit"},
      {U'9', true, true, false, "ASCII digit"},
      {U'_', true, false, false, "underscore (Pc)"},
      {U'.', false, false, false, "full stop"},
      {U'@', false, false, false, "just below A"},
      {U'[', false, false, false, "just above Z"},
      {U'`', false, false, false, "just below a"},
      {U'{', false, false, false, "just above z"},
      {U'/', false, false, false, "just below 0"},
      {U':', false, false, false, "just above 9"},
      {U'-', false, false, false, "hyphen-minus"},
      {0x00, false, false, false, "NUL"},
      {0x7F, false, false, false, "DEL"},
      {U' ', false, false, true, "space"},
      {U'\t', false, false, true, "tab"},
      {U'\n', false, false, true, "line feed"},
      {0x0B, false, false, true, "vertical tab"},
      {U'\r', false, false, true, "carriage return"},
      {0x1C, false, false, false, "file separator is no White_Space"},
      {0x85, false, false, true, "next line"},
      {0xA0, false, false, true, "no-break space"},
      {0x2028, false, false, true, "line separator"},
      {0x3000, false, false, true, "ideographic space"},
      {0x200B, false, false, false, "zero width space is no White_Space"},
      {0xAA, true, false, false, "feminine ordinal indicator (Lo)"},
      {0xB5, true, false, false, "micro sign"},
      {0xD7, false, false, false, "multiplication sign"},
      {0xE9, true, false, false, "e with acute"},
      {0xDF, true, false, false, "sharp s"},
      {0x3A3, true, false, false, "Greek capital sigma"},
      {0x416, true, false, false, "Cyrillic Zhe"},
      {0x5D0, true, false, false, "Hebrew alef"},
      {0x4E2D, true, false, false, "CJK ideograph"},
      {0x20000, true, false, false, "CJK extension B, first of a range"},
      {0x2A6DF, true, false, false, "CJK extension B, last of a range"},
      {0x2A6E0, false, false, false, "just past CJK extension B"},
      {0x2160, true, false, false, "Roman numeral one (Nl, Alphabetic)"},
      {0x24B6, true, false, false, "circled A (So, Other_Alphabetic)"},
      {0x300, true, false, false, "combining grave accent (Mn)"},
      {0x903, true, false, false, "Devanagari visarga (Mc)"},
      {0x20DD, true, false, false, "combining enclosing circle (Me)"},
      {0x660, true, true, false, "Arabic-Indic digit zero (Nd)"},
      {0xFF19, true, true, false, "fullwidth digit nine (Nd)"},
      {0x1D7CE, true, true, false, "mathematical bold digit zero (Nd)"},
      {0xB2, false, false, false, "superscript two (No)"},
      {0x2460, false, false, false, "circled digit one (No)"},
      {0x203F, true, false, false, "undertie (Pc)"},
      {0xFE4F, true, false, false, "wavy low line (Pc)"},
      {0x2014, false, false, false, "em dash"},
      {0x1F600, false, false, false, "emoji"},
      {0xE000, false, false, false, "private use"},
      {0xD800, false, false, false, "surrogate"},
      {0x10FFFF, false, false, false, "last code point"},
  };
  for (const PropertyCase& c : cases) {
    // Puts the description into every failure message of this round; the EXPECT checks let the
    // remaining rows run after a failure.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isWordCharacter(c.codePoint), c.word);
    EXPECT_EQ(isDecimalDigit(c.codePoint), c.digit);
    EXPECT_EQ(isWhiteSpace(c.codePoint), c.space);
  }
}

// The expected folding and the complete class of one code point. The members must be listed in
// ascending order, since they are compared in sequence, and a code point that folds with no other
// lists just itself.
struct FoldCase {
  char32_t codePoint;
  char32_t folded;
  std::vector<char32_t> members;
  const char* what;
};

// Several classes are entered through more than one member, because the members take different
// paths: 'K' is folded by adding 0x20, while 0x212A is looked up in the fold table, and both must
// arrive at 'k' and the same three members.
TEST(UnicodeCaseFolding, FoldsAndGroupsIntoClasses) {
  const FoldCase cases[] = {
      {U'a', U'a', {U'A', U'a'}, "ASCII letter, lower"},
      {U'Q', U'q', {U'Q', U'q'}, "ASCII letter, upper"},
      {U'k', U'k', {U'K', U'k', 0x212A}, "k takes in the Kelvin sign"},
      {U'K', U'k', {U'K', U'k', 0x212A}, "K takes in the Kelvin sign"},
      {0x212A, U'k', {U'K', U'k', 0x212A}, "Kelvin sign"},
      {U's', U's', {U'S', U's', 0x17F}, "s takes in the long s"},
      {0x17F, U's', {U'S', U's', 0x17F}, "long s"},
      {0x3C3, 0x3C3, {0x3A3, 0x3C2, 0x3C3}, "sigma"},
      {0x3C2, 0x3C3, {0x3A3, 0x3C2, 0x3C3}, "final sigma"},
      {0x3A3, 0x3C3, {0x3A3, 0x3C2, 0x3C3}, "capital sigma"},
      {0xDF, 0xDF, {0xDF, 0x1E9E}, "sharp s folds to itself, not to ss"},
      {0x1E9E, 0xDF, {0xDF, 0x1E9E}, "capital sharp s (status S)"},
      {0x130, 0x130, {0x130}, "dotted capital I has only a full folding"},
      {0x131, 0x131, {0x131}, "dotless i folds nowhere"},
      {0x3B8, 0x3B8, {0x398, 0x3B8, 0x3D1, 0x3F4}, "theta: a class of four"},
      {0x1FBE, 0x3B9, {0x345, 0x399, 0x3B9, 0x1FBE}, "iota: a class of four"},
      {0x2126, 0x3C9, {0x3A9, 0x3C9, 0x2126}, "ohm sign"},
      {0xC5, 0xE5, {0xC5, 0xE5, 0x212B}, "A with ring and the angstrom sign"},
      {0x10400, 0x10428, {0x10400, 0x10428}, "Deseret, outside the BMP"},
      {U'1', U'1', {U'1'}, "digit"},
      {U'_', U'_', {U'_'}, "underscore"},
      {0x4E2D, 0x4E2D, {0x4E2D}, "CJK ideograph"},
      {0x10FFFF, 0x10FFFF, {0x10FFFF}, "last code point"},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(simpleFold(c.codePoint), c.folded);
    // Kept in a variable because the iterators point into the object's own array; begin and end
    // taken from two separate calls would belong to two different arrays.
    const CaseClass equivalents = caseEquivalents(c.codePoint);
    // Comparing whole vectors also catches a missing, surplus or misplaced member, which the
    // contains checks below would not all notice.
    EXPECT_EQ(std::vector<char32_t>(equivalents.begin(), equivalents.end()), c.members);
    for (char32_t member : c.members) {
      EXPECT_TRUE(equivalents.contains(member));
      // Folds the other members too, not just the code point of the row: the final sigma row
      // expects 0x3C3 from 0x3A3, 0x3C2 and 0x3C3 alike.
      EXPECT_EQ(simpleFold(member), c.folded);
    }
  }
}

// Over the whole code space: a code point's class holds it and its folding, is ascending, holds only
// code points that fold alike, and is the very class of its folding (so no member is missing). A
// generator fault such as a wrong offset or a split class breaks one of these.
TEST(UnicodeCaseFolding, ClassesAgreeWithFoldingAcrossTheWholeRange) {
  // Surrogates are included, since the lookups take plain numbers and no encoding is involved.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Converted so that a failure message prints the code point as a decimal number, such as 8490
    // for 0x212A.
    const auto at = static_cast<unsigned>(c);
    const char32_t folded = simpleFold(c);
    const CaseClass equivalents = caseEquivalents(c);
    // ASSERT ends the sweep at the first code point that disagrees, so one bad table entry does
    // not produce a flood of messages.
    ASSERT_TRUE(equivalents.contains(c)) << at;
    ASSERT_TRUE(equivalents.contains(folded)) << at;
    // A folding must be its own folding, or it could not stand for the whole class in the
    // comparison below.
    ASSERT_EQ(simpleFold(folded), folded) << at;
    const CaseClass ofFolded = caseEquivalents(folded);
    // With both ends given, std::equal compares the lengths as well: a class of K and k alone
    // would differ from one that also holds 0x212A.
    ASSERT_TRUE(std::equal(equivalents.begin(), equivalents.end(), ofFolded.begin(), ofFolded.end())) << at;
    for (std::size_t i = 0; i < equivalents.size(); ++i) {
      ASSERT_EQ(simpleFold(equivalents[i]), folded) << at;
      if (i > 0) {
        // Strictly less, so a member listed twice fails as well as one out of order.
        ASSERT_LT(equivalents[i - 1], equivalents[i]) << at;
      }
    }
  }
}

}  // namespace
}  // namespace text
