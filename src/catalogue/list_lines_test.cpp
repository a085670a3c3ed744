/*
 * Checks splitListLines against tables of contents and expected lines: first where it cuts, then
 * that it trims nothing from what lies between.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace catalogue {
namespace {

using namespace std::string_view_literals;

struct SplitCase {
  std::string_view content;
  std::vector<std::string_view> lines;
};

TEST(SplitListLines, CutsAtEveryKindOfLineEnd) {
  // A line end closes a line and opens none by itself, so "a\n" is one line and "\n\n" is two
  // empty ones.
  const SplitCase cases[] = {
      {""sv, {}},
      {"a"sv, {"a"}},
      {"a\n"sv, {"a"}},
      {"a\nb"sv, {"a", "b"}},
      {"a\r\nb\r\n"sv, {"a", "b"}},
      {"a\rb"sv, {"a", "b"}},
      {"a\r"sv, {"a"}},
      {"a\xFF"
       "b"sv,
       {"a", "b"}},
      {"\xFF"sv, {""}},
      // CR LF is one line end, LF CR two.
      {"a\n\rb"sv, {"a", "", "b"}},
      {"a\r\r\nb"sv, {"a", "", "b"}},
      {"\n\n"sv, {"", ""}},
      {"\r\n"sv, {""}},
      // A CR before FF ends its own line; FF does not pair with anything.
      {"a\r\xFF"
       "b"sv,
       {"a", "", "b"}},
  };
  for (const SplitCase& c : cases) {
    // PrintToString escapes control bytes, so the failing row can be recognized in the message.
    EXPECT_EQ(splitListLines(c.content), c.lines) << testing::PrintToString(std::string(c.content));
  }
}

TEST(SplitListLines, KeepsEveryOtherByteOfALine) {
  // The sv suffix keeps the literal's full length; a view built from a plain literal would stop at
  // the NUL in "a\0b".
  const SplitCase cases[] = {
      {"  a \t\n"sv, {"  a \t"}}, {" ;x\n;y"sv, {" ;x", ";y"}},
      {"a\0b\n"sv, {"a\0b"sv}},   {"\xEF\xBB\xBF;comment\r\n"sv, {"\xEF\xBB\xBF;comment"sv}},
      {"\t\v\f\n"sv, {"\t\v\f"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(splitListLines(c.content), c.lines) << testing::PrintToString(std::string(c.content));
  }
}

}  // namespace
}  // namespace catalogue
