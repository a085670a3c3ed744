// How the matchers read a subject: one character at a time, decoded only where the search looks.
// Internal to the engine. Both matchers (pike_vm.cpp, bit_state.cpp) read through these functions and
// so decode exactly the same characters; the literal set (literal_set.cpp), which tells the name set
// where a search of a plain name would fail, is written to the same rules:
//
// 1. Without a prefilter a way of matching starts at every position until a match is in hand, so the
//    search decodes every character from the start of the subject to the start of the match (or to the
//    end), raising at the first malformed one; past that, rule 3.
// 2. With a prefilter (the pattern begins with literal characters after an optional \b; a literal
//    repeated at least once, as in C++, counts once and ends the run), a way of matching starts only at
//    a place where the prefilter's byte scan finds the whole run; positions where no way is open are
//    skipped and never decoded.
// 3. A way of matching that is open at position p and must take a character there (a literal, a class,
//    `.`), or must see that a possessive run ends there, decodes the character that begins at p
//    (characterAt). A search never decodes past the point at which every way of matching is closed or
//    a match of higher priority has ended.
// 4. A \b or \B tested at p reads the character before p (characterBefore; nothing at p = 0), and then,
//    only if that succeeded, the character at p (nothing at p = L). The character before p is the one
//    the search stepped over to reach p when it did; otherwise (p is a place the prefilter jumped to) it
//    is decoded backward, which may raise "Not the end of the UTF sequence" or "Invalid UTF-8 sequence".
// 5. ^ $ \A \z \Z read no characters: $ looks only at whether the one byte left is a line feed.
//
// For the reference pattern \bName\b of a plain name this comes to: for each occurrence of Name in
// order (each character in any member of its case-equivalence class), decode the character before it
// (may raise); if there is a word boundary there, decode the character after the occurrence (may raise)
// and test the boundary there; the first occurrence with both boundaries is the match. Bytes inside an
// occurrence are valid by construction; no other byte is ever decoded.
#pragma once

#include <cstddef>
#include <string_view>

#include "patterns/syntax.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace patterns {

// The character at position p (p < text.size()). ASCII without a call; raises as decodeForward.
inline text::DecodedCharacter characterAt(std::string_view text, std::size_t p) {
  const auto byte = static_cast<unsigned char>(text[p]);
  if (byte < 0x80) return {byte, 1};
  return text::decodeForward(text, p);
}

// The character that ends at position p (0 < p). Raises as decodeBackward.
inline text::DecodedCharacter characterBefore(std::string_view text, std::size_t p) {
  const auto byte = static_cast<unsigned char>(text[p - 1]);
  if (byte < 0x80) return {byte, 1};
  return text::decodeBackward(text, p);
}

inline bool isWord(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return text::isWordCharacter(c);
}

// Whether an assertion holds at p. Reader supplies before(p) and at(p), the decoding of rule 4, so
// that a matcher can answer from what it has already decoded.
template <typename Reader>
bool assertionHolds(Assertion assertion, std::string_view text, std::size_t p, Reader& reader) {
  switch (assertion) {
    case Assertion::beginText:
      return p == 0;
    case Assertion::endText:
      return p == text.size();
    case Assertion::endTextOrFinalLine:
      return p == text.size() || (p + 1 == text.size() && text[p] == '\n');
    case Assertion::wordBoundary:
    case Assertion::notWordBoundary: {
      const bool before = p > 0 && isWord(reader.before(p).codePoint);
      const bool after = p < text.size() && isWord(reader.at(p).codePoint);
      return (before != after) == (assertion == Assertion::wordBoundary);
    }
  }
  return false;
}

}  // namespace patterns
