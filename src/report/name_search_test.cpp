#include "report/name_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "catalogue/name.h"
#include "failure.h"
#include "patterns/pattern.h"
#include "patterns/unicode.h"
#include "patterns/utf8.h"
#include "report/testing/search_outcomes.h"

namespace report {
namespace {

using outcomes::onePass;
using outcomes::perPair;
using outcomes::SearchOutcome;

std::vector<std::string_view> views(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

struct SearchCase {
  std::vector<std::string> names;
  std::string text;
  SearchOutcome expected;
};

TEST(NameSearch, GivesWhatThePerPairSearchGives) {
  const SearchCase cases[] = {
      {{"Customer", "Orders", "customer"}, "select * from dbo.ORDERS join [Customer]", {{0, 1, 2}, ""}},
      {{"Customer"}, "CustomerId Customers Customer_1", {{}, ""}},
      {{"", "a"}, "  a ", {{0, 1}, ""}},
      {{""}, " - ", {{}, ""}},
      {{"Order.Details", "Order"}, "Order Details", {{0, 1}, ""}},
      {{"A.B"}, "A\nB", {{}, ""}},
      {{"Order(s)", "Total"}, "Orders Total", {{0, 1}, ""}},
      {{"Total%"}, "Total%x", {{0}, ""}},
      {{"a", "Total)", "b"},
       "a b",
       {{0}, "pattern: Unmatched ')'\nPattern with error: `\\bTotal)` <--HERE-- `\\b`"}},
      {{"ab", "cd"},
       "ab \xFF"
       "cd",
       {{0}, "text: Invalid UTF-8 sequence (at index 1)"}},
      {{"ab", "cd"},
       "ab \x80\x80\x80\x80"
       "cd",
       {{0}, "text: Not the end of the UTF sequence (at index 7)"}},
      {{"ab.d"}, "ab\xC3", {{}, "text: Attempted to decode past the end of a string (at index 1)"}},
      {{"x", "Caf\xC3\xA9"}, "caf\xE9 x", {{0}, ""}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.text);
    const NameSearch search(views(c.names));
    NameSearch::Scratch scratch;
    EXPECT_EQ(perPair(c.names, c.text), c.expected);
    EXPECT_EQ(onePass(search, scratch, c.text), c.expected);
  }
}

// Every ASCII character that the one pass takes as itself really is a literal to the engine: a name with
// it inside, and at either end, gives the per-pair outcome on texts that hold it, a stand-in, or a line
// end in its place.
TEST(NameSearch, TakesAsLiteralsWhatTheEngineTakesAsLiterals) {
  for (int byte = 0; byte < 0x80; ++byte) {
    const std::string c(1, static_cast<char>(byte));
    const std::vector<std::string> names = {"a" + c + "b", c + "b", "a" + c};
    for (const std::string& text :
         {"a" + c + "b", " a" + c + "B ", "x" + c + "b", "a" + c, std::string("axb"), std::string("a\nb")}) {
      const NameSearch search(views(names));
      NameSearch::Scratch scratch;
      EXPECT_EQ(onePass(search, scratch, text), perPair(names, text))
          << "byte " << byte << " text '" << text << "'";
    }
  }
}

// A scratch carries nothing from one text to the next, even when a search ended in a failure.
TEST(NameSearch, ScratchIsFreshForEveryText) {
  const std::vector<std::string> names = {"ab", "cd", "x.y"};
  const NameSearch search(views(names));
  NameSearch::Scratch scratch;
  const std::string texts[] = {"ab cd x-y",
                               "\xFF"
                               "ab",
                               "", "cd",
                               "ab \xFF"
                               "cd x.y"};
  for (const std::string& text : texts)
    EXPECT_EQ(onePass(search, scratch, text), perPair(names, text)) << text;
}

// Built from a report sequence, the search takes each Name's object name at its position.
TEST(NameSearch, TakesTheObjectNamesOfAReportSequence) {
  const catalogue::Name names[] = {catalogue::Name("Sales\\Tables\\dbo.Customer.Table.sql"),
                                   catalogue::Name("Sales\\Tables\\dbo.Orders.Table.sql"),
                                   catalogue::Name("Archive\\Tables\\dbo.Orders.Table.sql")};
  const ReportSequence sequence = {&names[0], &names[1], &names[2]};
  const NameSearch search(sequence);
  NameSearch::Scratch scratch;
  EXPECT_EQ(onePass(search, scratch, "from dbo.orders"), (SearchOutcome{{1, 2}, ""}));
}

// One search serves many threads, each with its own scratch, and gives each what it gives alone; a name
// for the engine is compiled once, by whichever thread reaches it first.
TEST(NameSearch, ServesManyThreadsAtOnce) {
  const std::vector<std::string> names = {"Customer", "Order(s)", "hr.Employees", "Orders", "x"};
  const NameSearch search(views(names));
  std::vector<std::string> texts;
  for (int i = 0; i < 64; ++i) {
    texts.push_back(i % 3 == 0   ? "select * from Orders join hr.Employees"
                    : i % 3 == 1 ? "customer x"
                                 : "Order x\xFF");
  }
  std::vector<SearchOutcome> expected;
  for (const std::string& text : texts) expected.push_back(perPair(names, text));
  ASSERT_EQ(expected[2].failure, "text: Invalid UTF-8 sequence (at index 1)");
  std::vector<std::vector<SearchOutcome>> got(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] {
      NameSearch::Scratch scratch;
      for (const std::string& text : texts) got[t].push_back(onePass(search, scratch, text));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& outcomes : got) EXPECT_EQ(outcomes, expected);
}

std::string pick(std::mt19937& random, const std::vector<std::string>& pieces) {
  return pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
}

// Random name sets against random texts: the one-pass search and the per-pair search agree on what is
// found and on which name fails with which message. After a failure the failing name is dropped and both
// run again, so that every name's outcome is compared, not only those before the first failure.
TEST(NameSearch, AgreesWithThePerPairSearchOnRandomNamesAndTexts) {
  const std::vector<std::string> plain = {
      "a",        "b",        "k",        "K",        "s",        "S",        "\xE2\x84\xAA",
      "\xC5\xBF", "\xCF\x83", "\xCE\xA3", "\xCF\x82", "\xC3\xA9", "\xC3\x9F", "_",
      "1",        " ",        "%",        "-"};
  const std::vector<std::string> special = {"(", ")",   "[ab]", "*", "+",   "?",
                                            "|", "{2}", "$",    "^", "\\.", "(a|b)"};
  const std::vector<std::string> malformed = {
      "\xFF", "\x80", "\xC3", "\xE2\x84", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\x80\x80\x80\x80"};
  const std::vector<std::string> atDots = {"\r", "\n", "x", ".", " ", "\xC3\xA9", "\xFF", "\xE2\x84\xAA"};
  std::vector<std::string> textPieces = plain;
  textPieces.insert(textPieces.end(), malformed.begin(), malformed.end());
  for (const char* piece : {".", "\r", "\n", "\r\n", "x", "\xE1\xBA\x9E"}) textPieces.push_back(piece);
  std::mt19937 random(5);
  auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> names;
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < count; ++i) {
      std::string name;
      if (!names.empty() && chance(25)) {
        // A prefix, a suffix or a copy of an earlier name, or it with a dot in place of a character.
        const std::string& other = names[random() % names.size()];
        const std::size_t cut = other.empty() ? 0 : random() % (other.size() + 1);
        name = chance(50) ? other.substr(0, cut) : other.substr(cut);
        if (chance(30)) name = other;
      } else {
        // Now and then a long name, past the lengths at which the scan changes its ways (a word run of
        // more than 64 bytes is walked, not looked up).
        const int length = chance(5) ? std::uniform_int_distribution<int>(20, 70)(random)
                                     : std::uniform_int_distribution<int>(0, 4)(random);
        for (int j = 0; j < length; ++j) {
          name += chance(8) ? pick(random, special) : chance(15) ? std::string(".") : pick(random, plain);
        }
      }
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    const int pieces = std::uniform_int_distribution<int>(0, 14)(random);
    for (int j = 0; j < pieces; ++j) {
      if (chance(30)) {
        // An occurrence of a name: its characters in other members of their classes, anything at its
        // dots (CR and LF among them), now and then undecodable bytes right before or after it.
        if (chance(15)) text += pick(random, malformed);
        const std::string& name = names[random() % names.size()];
        for (std::size_t at = 0; at < name.size();) {
          const patterns::DecodedCharacter c = patterns::tryDecodeForward(name, at).value_or(
              patterns::DecodedCharacter{static_cast<unsigned char>(name[at]), 1});
          at += c.length;
          if (c.codePoint == '.' && chance(70)) {
            text += pick(random, atDots);
          } else {
            const patterns::CaseClass members = patterns::caseEquivalents(c.codePoint);
            patterns::appendUtf8(text, members[random() % members.size()]);
          }
        }
        if (chance(15)) text += pick(random, malformed);
      } else {
        text += pick(random, textPieces);
      }
    }

    // Every fourth text is long enough for the engine's Pike VM rather than its backtracker.
    if (round % 4 == 0) {
      std::string filler;
      while (filler.size() < 1100) filler += pick(random, plain);
      text.insert(chance(50) ? 0 : text.size(), filler);
    }

    std::vector<std::string> remaining = names;
    while (true) {
      const NameSearch search(views(remaining));
      NameSearch::Scratch scratch;
      std::size_t failing = 0;
      const SearchOutcome expected = perPair(remaining, text, &failing);
      std::ostringstream context;
      for (const std::string& name : remaining) context << " '" << name << "'";
      ASSERT_EQ(onePass(search, scratch, text), expected)
          << "names" << context.str() << " text '" << text << "'";
      if (expected.failure.empty()) break;
      const std::string name = remaining[failing];
      std::erase(remaining, name);
    }
  }
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// A text of more than a megabyte is scanned in parts at once; the outcomes stay the per-pair search's
// when a name first occurs, or first meets bytes that do not decode, in any part, or not at all.
TEST(NameSearch, AgreesWithThePerPairSearchOnALongText) {
  const std::vector<std::string> names = {"Id",
                                          "Orders",
                                          "hr.Employees",
                                          "Gr\xC3\xB6\xC3\x9F"
                                          "e",
                                          "k",
                                          "Order Details",
                                          "Status",
                                          "x.y",
                                          "Price(USD)",
                                          "Total%"};
  const std::vector<std::string> filler = {"select a_b, c from t1 where d = 2;\r\n",
                                           "-- note: \xC3\xA9t\xC3\xA9\n",
                                           "  insert into t2 values (1, 'x');\r\n", "/* \xE2\x84\xAA */ "};
  constexpr std::size_t kLength = 3 << 19;
  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    // Each name occurs only from an offset of its own on, some right after bytes that do not decode.
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < names.size(); ++i) from.push_back(random() % (kLength + kLength / 4));
    std::string text;
    while (text.size() < kLength) {
      const std::size_t i = random() % names.size();
      if (random() % 50 == 0 && text.size() >= from[i]) {
        text += round % 2 == 1 && random() % 4 == 0 ? "\xFF" : " ";
        text += names[i];
        text += ' ';
      } else {
        text += pick(random, filler);
      }
    }
    std::vector<std::string> remaining = names;
    while (true) {
      const NameSearch search(views(remaining));
      NameSearch::Scratch scratch;
      std::size_t failing = 0;
      const SearchOutcome expected = perPair(remaining, text, &failing);
      ASSERT_EQ(onePass(search, scratch, text), expected) << "round " << round;
      if (expected.failure.empty()) break;
      const std::string name = remaining[failing];
      std::erase(remaining, name);
    }
  }
}

}  // namespace
}  // namespace report
