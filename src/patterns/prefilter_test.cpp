/*
 * Tests the literal prefilter by comparing the places it reports with places found some other way.
 * One test uses small texts with byte offsets worked out by hand, another generates texts and
 * takes the answers from a slow search that tries each byte, and the last compiles patterns and
 * looks only at whether a prefilter came with them. The random texts share one generator, so
 * changing a run or a round count changes every text drawn after it.
 */
#include "patterns/prefilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "patterns/pattern.h"
#include "patterns/program.h"
#include "text/utf8.h"

namespace patterns {
namespace {

// Every place at or after from where the run occurs, by trying each member at each byte.
std::size_t naiveFind(const std::vector<std::vector<char32_t>>& run, std::string_view text,
                      std::size_t from) {
  // A start past the end skips the loop and gives npos. A member is accepted only when its whole
  // encoding fits, so at never passes text.size() and substr cannot throw.
  for (std::size_t place = from; place <= text.size(); ++place) {
    std::size_t at = place;
    bool all = true;
    for (const auto& members : run) {
      bool found = false;
      for (char32_t member : members) {
        std::string encoding;
        text::appendUtf8(encoding, member);
        if (text.substr(at).starts_with(encoding)) {
          at += encoding.size();
          found = true;
          break;
        }
      }
      if (!found) {
        all = false;
        break;
      }
    }
    if (all) return place;
  }
  return std::string_view::npos;
}

// Resumes one byte after each place, not after the whole occurrence, so overlapping ones are
// collected.
std::vector<std::size_t> allPlaces(const LiteralPrefilter& prefilter, std::string_view text) {
  std::vector<std::size_t> places;
  for (std::size_t at = prefilter.find(text, 0); at != std::string_view::npos;
       at = prefilter.find(text, at + 1)) {
    places.push_back(at);
  }
  return places;
}

// The members differ in length, one byte for k and three for U+212A, so characters after such a
// set get no fixed offset and cannot be anchors.
const std::vector<char32_t> kK = {U'K', U'k', 0x212A};
const std::vector<char32_t> kS = {U'S', U's', 0x17F};

TEST(LiteralPrefilter, ReportsEveryOccurrenceInOrderWithAnyMemberOfEachCharacter) {
  const LiteralPrefilter tasks({{U'T', U't'}, {U'A', U'a'}, kS, kK, kS});
  const std::string text =
      "tasks TASKS ta\xC5\xBF\xE2\x84\xAA\xC5\xBF tas"
      "k task\xC5\xBF";
  // The third occurrence takes 2 + 2 + 3 + 2 = 9 bytes from 12; the "task" at 22 lacks its last
  // character, so the next place is 27.
  EXPECT_EQ(allPlaces(tasks, text), (std::vector<std::size_t>{0, 6, 12, 27}));
  // Overlapping occurrences are each reported.
  const LiteralPrefilter aa({{U'a'}, {U'a'}});
  EXPECT_EQ(allPlaces(aa, "aaaa"), (std::vector<std::size_t>{0, 1, 2}));
  // An occurrence cut off by the end is none.
  EXPECT_EQ(allPlaces(tasks, "xx tas\xE2\x84"), (std::vector<std::size_t>{}));
  // Malformed bytes around an occurrence do not hide it.
  EXPECT_EQ(allPlaces(tasks, "\xFF\x80tasks\xC3"), (std::vector<std::size_t>{2}));
}

TEST(LiteralPrefilter, AgreesWithANaiveScanOnRandomTexts) {
  std::mt19937 random(42);
  // The runs take different scans. In the first the rarest character, d with D, scores 156 + 49 =
  // 205, above 160, so two anchors are used from the start; x alone is one needle for memchr.
  const std::vector<std::vector<std::vector<char32_t>>> runs = {
      {{U'O', U'o'}, {U'R', U'r'}, {U'D', U'd'}, {U'E', U'e'}, {U'R', U'r'}, kS},
      {kK, {U'a'}},
      {{U'a'}, kK},
      {kS, kS, kK},
      {{U'x'}},
      {{0xE9, 0xC9}, {U't'}},
      {{U'%'}, {U'a', U'A'}, {U'%'}},
      {{U'x'}, {U'a'}, {U'x'}, {U'a'}, {U'x'}, {U'e'}},
  };
  static const char* const kPieces[] = {"a",        "x", "s",    "S",   "\xC5\xBF", "k", "K", "\xE2\x84\xAA",
                                        "O",        "r", "d",    "e",   "R",        "%", "t", "\xC3\xA9",
                                        "\xC3\x89", " ", "\xFF", "\x80"};
  for (const auto& run : runs) {
    const LiteralPrefilter prefilter(run);
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int pieces = std::uniform_int_distribution<int>(0, 60)(random);
      for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        ASSERT_EQ(prefilter.find(text, from), naiveFind(run, text, from))
            << testing::PrintToString(text) << " from " << from;
      }
    }
    // Long texts full of near misses, where the scan changes its way of looking part way through.
    for (int round = 0; round < 20; ++round) {
      // The switch to two anchors needs over 8 false hits in one call, such as 9 in under 2304
      // bytes.
      std::string text;
      while (text.size() < 6000) text += kPieces[random() % std::size(kPieces)];
      std::vector<std::size_t> expected, found;
      for (std::size_t at = naiveFind(run, text, 0); at != std::string_view::npos;
           at = naiveFind(run, text, at + 1)) {
        expected.push_back(at);
      }
      for (std::size_t at = prefilter.find(text, 0); at != std::string_view::npos;
           at = prefilter.find(text, at + 1)) {
        found.push_back(at);
      }
      ASSERT_EQ(found, expected) << testing::PrintToString(text);
    }
  }
}

TEST(LiteralPrefilter, IsBuiltOnlyForALiteralBeginning) {
  // In "ab*" the run is just a, since b may be absent; "\\b\\bab" gets none because only one
  // leading \b is skipped.
  const std::pair<const char*, bool> cases[] = {
      {"\\bC++\\b", true}, {"ab+c", true}, {"\\bOrders\\b", true}, {"Orders", true},    {"hr.x", true},
      {"a(b)", true},      {"ab*", true},  {".x", false},          {"(a)b", false},     {"\\b\\b", false},
      {"a*b", false},      {"a|b", false}, {"^ab", false},         {"\\b\\bab", false}, {"", false},
      {"[a]b", false},     {"a?b", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(compilePattern(text, "i").program().prefilter != nullptr, expected) << text;
  }
}

}  // namespace
}  // namespace patterns
