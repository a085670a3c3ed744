/*
 * Holds the decoder, the encoder and the validators to exact code points, lengths and failure
 * messages. The decoding tests and the whole-text test walk tables in which an empty failure text
 * means success, and failureOf turns a raised MalformedTextError into its message so that both
 * outcomes compare as strings. The encoder is checked by decoding what it wrote, and isValidUtf8
 * by comparing it with validateUtf8.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "failure.h"

namespace text {
namespace {

// The message a call raises, or "" when it returns.
template <typename Call>
std::string failureOf(Call call) {
  // Only MalformedTextError is turned into text; an exception of another type passes through and
  // fails the test that made the call.
  try {
    call();
  } catch (const sqlxref::MalformedTextError& failure) {
    return failure.message();
  }
  return "";
}

struct ForwardCase {
  // Owned with its length, so a NUL can be part of a case; that row gives its length of 1, as a
  // bare literal would end at the NUL and come out empty.
  std::string text;
  std::size_t position;
  char32_t codePoint;  // when it decodes
  std::size_t length;
  std::string failure;  // when it does not
};

// Example of a decoded row: E2 84 AA carries the bits 2, 04 and 2A, so 0x2000 + 0x100 + 0x2A =
// 0x212A. Of the refused ones, C0 AF would give 0x2F, which fits one byte, and F4 90 80 80 would
// give 0x110000, one past the last code point.
TEST(Utf8, DecodesForwardOrFailsWithTheOffendingByteCount) {
  // Some literals are split before a letter such as "a" because a hex escape takes in every hex
  // digit that follows it. The index in a message counts from position, not from the start of the
  // text: the cut-off sequence at 2 in a five-byte text reports 3.
  const ForwardCase cases[] = {
      {"a", 0, U'a', 1, ""},
      {"\x7F", 0, 0x7F, 1, ""},
      {std::string("\0", 1), 0, 0, 1, ""},
      {"\xC3\xA9", 0, 0xE9, 2, ""},
      {"\xE2\x84\xAA", 0, 0x212A, 3, ""},
      {"\xC5\xBF", 0, 0x17F, 2, ""},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4, ""},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, ""},
      {"x\xC3\xA9", 1, 0xE9, 2, ""},
      // A byte that cannot begin a character, alone or followed by continuation bytes (at most 4 counted).
      {"\x80", 0, 0, 0, "Invalid UTF-8 sequence (at index 1)"},
      {"\xBF\x80\x80", 0, 0, 0, "Invalid UTF-8 sequence (at index 3)"},
      {"\x80\x80\x80\x80\x80\x80", 0, 0, 0, "Invalid UTF-8 sequence (at index 4)"},
      {"\xF8\x88\x80\x80\x80", 0, 0, 0, "Invalid UTF-8 sequence (at index 4)"},
      {"\xFF", 0, 0, 0, "Invalid UTF-8 sequence (at index 1)"},
      // A wrong continuation byte: only the lead and the good continuations before it count.
      {"\xC3"
       "a",
       0, 0, 0, "Invalid UTF-8 sequence (at index 1)"},
      {"\xE2\x84"
       "a",
       0, 0, 0, "Invalid UTF-8 sequence (at index 2)"},
      // Overlong forms.
      {"\xC0\xAF", 0, 0, 0, "Invalid UTF-8 sequence (at index 2)"},
      {"\xC1\xBF", 0, 0, 0, "Invalid UTF-8 sequence (at index 2)"},
      {"\xE0\x80\xAF", 0, 0, 0, "Invalid UTF-8 sequence (at index 3)"},
      {"\xF0\x8F\xBF\xBF", 0, 0, 0, "Invalid UTF-8 sequence (at index 4)"},
      // Surrogates and values above U+10FFFF.
      {"\xED\xA0\x80", 0, 0, 0, "Invalid UTF-8 sequence (at index 3)"},
      {"\xED\xBF\xBF", 0, 0, 0, "Invalid UTF-8 sequence (at index 3)"},
      {"\xF4\x90\x80\x80", 0, 0, 0, "Invalid UTF-8 sequence (at index 4)"},
      {"\xF7\xBF\xBF\xBF", 0, 0, 0, "Invalid UTF-8 sequence (at index 4)"},
      // Cut off by the end of the text: the bytes that are there count.
      {"\xC3", 0, 0, 0, "Attempted to decode past the end of a string (at index 1)"},
      {"\xE2\x84", 0, 0, 0, "Attempted to decode past the end of a string (at index 2)"},
      {"ab\xF0\x9F\x98", 2, 0, 0, "Attempted to decode past the end of a string (at index 3)"},
      // Cut off wins over a value that would be wrong too: the decoder reads in order.
      {"\xED\xA0", 0, 0, 0, "Attempted to decode past the end of a string (at index 2)"},
  };
  for (const ForwardCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.position));
    if (c.failure.empty()) {
      const DecodedCharacter decoded = decodeForward(c.text, c.position);
      EXPECT_EQ(decoded.codePoint, c.codePoint);
      EXPECT_EQ(decoded.length, c.length);
      // ASSERT rather than EXPECT, because the next line dereferences the optional, which must not
      // be empty.
      ASSERT_TRUE(tryDecodeForward(c.text, c.position).has_value());
      EXPECT_EQ(tryDecodeForward(c.text, c.position)->codePoint, c.codePoint);
    } else {
      EXPECT_EQ(failureOf([&] { decodeForward(c.text, c.position); }), c.failure);
      // The same malformed input must give an empty optional here, without raising.
      EXPECT_FALSE(tryDecodeForward(c.text, c.position).has_value());
    }
  }
}

// Here position is one past the character's last byte, so no row uses 0, and length reaches back
// from it.
struct BackwardCase {
  std::string text;
  std::size_t position;
  char32_t codePoint;
  std::size_t length;
  std::string failure;
};

// The search for a lead goes back four bytes at most. With three stray continuation bytes "a" is
// still found, ends at 1 and leaves 3 to report; with four it is out of reach and the message
// names the position itself.
TEST(Utf8, DecodesTheCharacterBeforeAPosition) {
  // The two rows with E2 84 before position 2 differ only in what follows: a later "a" is read as
  // a wrong continuation byte, while without it the text ends too soon.
  const BackwardCase cases[] = {
      {"ab", 1, U'a', 1, ""},
      {"ab", 2, U'b', 1, ""},
      {"x\xC3\xA9", 3, 0xE9, 2, ""},
      {"\xE2\x84\xAA"
       "k",
       3, 0x212A, 3, ""},
      {"\xF0\x9F\x98\x80", 4, 0x1F600, 4, ""},
      // Only continuation bytes back to the start, or four of them: no lead to be found.
      {"\x80", 1, 0, 0, "Not the end of the UTF sequence (at index 1)"},
      {"\x80\x80\x80", 3, 0, 0, "Not the end of the UTF sequence (at index 3)"},
      {"a\x80\x80\x80\x80", 5, 0, 0, "Not the end of the UTF sequence (at index 5)"},
      // A lead found, but the character it begins ends before the position: the stray continuation
      // bytes are counted.
      {"a\x80", 2, 0, 0, "Invalid UTF-8 sequence (at index 1)"},
      {"a\x80\x80\x80", 4, 0, 0, "Invalid UTF-8 sequence (at index 3)"},
      {"\xC3\xA9\x80", 3, 0, 0, "Invalid UTF-8 sequence (at index 1)"},
      // The character found is itself malformed: decodeForward's failure, read against the whole text.
      {"\xC0\xAF", 2, 0, 0, "Invalid UTF-8 sequence (at index 2)"},
      {"\xED\xA0\x80", 3, 0, 0, "Invalid UTF-8 sequence (at index 3)"},
      {"\xF4\x90\x80\x80", 4, 0, 0, "Invalid UTF-8 sequence (at index 4)"},
      {"\xFF", 1, 0, 0, "Invalid UTF-8 sequence (at index 1)"},
      {"\xE2\x84"
       "a",
       2, 0, 0, "Invalid UTF-8 sequence (at index 2)"},
      {"\xE2\x84", 2, 0, 0, "Attempted to decode past the end of a string (at index 2)"},
  };
  for (const BackwardCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " before " + std::to_string(c.position));
    if (c.failure.empty()) {
      const DecodedCharacter decoded = decodeBackward(c.text, c.position);
      EXPECT_EQ(decoded.codePoint, c.codePoint);
      EXPECT_EQ(decoded.length, c.length);
    } else {
      EXPECT_EQ(failureOf([&] { decodeBackward(c.text, c.position); }), c.failure);
    }
  }
}

TEST(Utf8, ValidatesAWholeTextUpToItsFirstFault) {
  // Each pair is a text and its expected failure. The index is relative to the malformed
  // character, so the fault after "ok" reports 1, not 3, and the last row stops at its first fault
  // without reaching FF.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain ASCII", ""},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x84\xAA",
       ""},
      {"ok\xC3(", "Invalid UTF-8 sequence (at index 1)"},
      {"ok\xE2\x84", "Attempted to decode past the end of a string (at index 2)"},
      {"\x80\x80 then \xFF", "Invalid UTF-8 sequence (at index 2)"},
  };
  for (const auto& [text, failure] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(failureOf([&] { validateUtf8(text); }), failure);
  }
}

// The values sit on both sides of each change in encoded length, such as 0x7F in one byte and 0x80
// in two (C2 80). Surrogates have no place here, since decodeForward refuses them.
TEST(Utf8, EncodesWhatItDecodes) {
  for (char32_t c : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                     char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}, char32_t{0x212A}}) {
    // Must start empty for each value, as appendUtf8 adds to what is there and decoding begins at
    // byte 0.
    std::string encoded;
    appendUtf8(encoded, c);
    const DecodedCharacter decoded = decodeForward(encoded, 0);
    EXPECT_EQ(decoded.codePoint, c);
    // Catches an encoder that writes more bytes than its lead byte announces.
    EXPECT_EQ(decoded.length, encoded.size());
  }
}

TEST(Utf8Validity, AgreesWithTheRaisingValidator) {
  // No row states a verdict; validateUtf8 supplies it. The last one passes its length so that the
  // NUL lies inside the text instead of ending it.
  const std::string_view texts[] = {"",
                                    "plain",
                                    "Gr\xC3\xB6\xC3\x9F"
                                    "e",
                                    "\xF0\x9F\x98\x80",
                                    "\xFF",
                                    "a\xC3",
                                    "\xC0\x80",
                                    "\xED\xA0\x80",
                                    "\xF4\x90\x80\x80",
                                    "ok\x80",
                                    std::string_view("a\0b", 3)};
  for (std::string_view text : texts) {
    bool raises = false;
    try {
      validateUtf8(text);
    } catch (const sqlxref::MalformedTextError&) {
      raises = true;
    }
    EXPECT_EQ(isValidUtf8(text), !raises) << ::testing::PrintToString(std::string(text));
  }
}

}  // namespace
}  // namespace text
