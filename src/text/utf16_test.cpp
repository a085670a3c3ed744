#include "text/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "failure.h"

namespace text {
namespace {

using namespace std::string_view_literals;

struct ConversionCase {
  std::string_view units;  // UTF-16LE bytes
  std::string_view text;   // UTF-8
};

TEST(Utf16leToUtf8, ConvertsEveryRangeOfCodePoints) {
  const ConversionCase cases[] = {
      {""sv, ""sv},
      {"A\0B\0"sv, "AB"sv},
      {"\0\0"sv, "\0"sv},
      {"\x7F\0"sv, "\x7F"sv},
      {"\x80\0"sv, "\xC2\x80"sv},
      {"\xE9\0"sv, "\xC3\xA9"sv},
      {"\xFF\x07"sv, "\xDF\xBF"sv},
      {"\x00\x08"sv, "\xE0\xA0\x80"sv},
      {"\xAC\x20"sv, "\xE2\x82\xAC"sv},
      {"\xFF\xD7"sv, "\xED\x9F\xBF"sv},
      {"\x00\xE0"sv, "\xEE\x80\x80"sv},
      {"\xFF\xFF"sv, "\xEF\xBF\xBF"sv},
      // A mark inside the payload is an ordinary character.
      {"\xFF\xFE"sv, "\xEF\xBB\xBF"sv},
      // Surrogate pairs join into one code point: the smallest, U+1F600 and the largest.
      {"\x00\xD8\x00\xDC"sv, "\xF0\x90\x80\x80"sv},
      {"\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"sv},
      {"\xFF\xDB\xFF\xDF"sv, "\xF4\x8F\xBF\xBF"sv},
      {"x\0\x3D\xD8\x00\xDEy\0"sv, "x\xF0\x9F\x98\x80y"sv},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(utf16leToUtf8(c.units), c.text) << testing::PrintToString(std::string(c.units));
  }
}

TEST(Utf16leToUtf8, ReplacesUnpairedSurrogates) {
  const ConversionCase cases[] = {
      {"\x3D\xD8"sv, "\xEF\xBF\xBD"sv},
      {"\x00\xDE"sv, "\xEF\xBF\xBD"sv},
      {"\x3D\xD8"
       "A\0"sv,
       "\xEF\xBF\xBD"
       "A"sv},
      // A low surrogate before a high one pairs with nothing; the high one then pairs with the next.
      {"\x00\xDE\x3D\xD8\x00\xDE"sv, "\xEF\xBF\xBD\xF0\x9F\x98\x80"sv},
      {"\x3D\xD8\x3D\xD8\x00\xDE"sv, "\xEF\xBF\xBD\xF0\x9F\x98\x80"sv},
      {"\x3D\xD8\x3D\xD8"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"sv},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(utf16leToUtf8(c.units), c.text) << testing::PrintToString(std::string(c.units));
  }
}

TEST(Utf16leToUtf8, RejectsAnOddNumberOfBytes) {
  for (const std::string_view units : {"A"sv, "A\0B"sv, "\x3D\xD8\x00"sv}) {
    try {
      utf16leToUtf8(units);
      ADD_FAILURE() << "no failure for " << testing::PrintToString(std::string(units));
    } catch (const sqlxref::MalformedTextError& failure) {
      EXPECT_EQ(failure.message(), "array cast misalignment");
    }
  }
}

}  // namespace
}  // namespace text
