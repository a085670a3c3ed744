/*
 * Checks the pattern-by-pattern search against fixed texts and a shared corpus. Object names
 * become catalogue Names through made-up script paths, pointers to them form a ReportSequence, and
 * ReferencePatterns is built from that. findReferences returns the positions found as a vector,
 * while forEachReference hands each to a callback, which lets the failure tests see what was found
 * before an exception.
 */
#include "report/testing/reference_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/name.h"
#include "failure.h"
#include "patterns/testing/search_corpus.h"

namespace report {
namespace {

// Names with the given object names, in the order given (the search takes any sequence).
class Sequence {
 public:
  explicit Sequence(std::initializer_list<std::string_view> objectNames) {
    for (const std::string_view objectName : objectNames) {
      // A path that does not fit gives the empty object name.
      names_.emplace_back(objectName.empty() ? std::string("readme.txt")
                                             : "Db\\Tables\\dbo." + std::string(objectName) + ".Table.sql");
      // The search sees only what Name reads out of the path, so a name that came back changed
      // would make the expected positions meaningless.
      EXPECT_EQ(names_.back().objectName(), objectName);
      sequence_.push_back(&names_.back());
    }
  }
  const ReportSequence& sequence() const { return sequence_; }

 private:
  // A deque keeps its elements in place as it grows at the end, so the pointers in sequence_ stay
  // valid; a growing vector would move the names. They point into this object and are good only
  // while it lives.
  std::deque<catalogue::Name> names_;
  ReportSequence sequence_;
};

TEST(FindReferences, FindsWholeWordsInAnyCase) {
  struct SearchCase {
    std::string_view text;
    std::vector<std::size_t> positions;  // into {Customer, GetOrders, Orders}
  };
  // Underscores, letters and digits continue a word, so Customer_1 and OrdersArchive hold no
  // match, while brackets, dots and line breaks end one. Positions follow the sequence, not the
  // text: GetOrders comes before Customer in the second text, yet the result is 0, 1, 2.
  const SearchCase cases[] = {
      {"CREATE TABLE dbo.Customer (Id int NOT NULL)", {0}},
      {"CREATE PROCEDURE dbo.GetOrders AS SELECT o.Id FROM dbo.Orders o JOIN dbo.customer cu ON cu.Id = "
       "o.CustomerId",
       {0, 1, 2}},
      {"CREATE TABLE dbo.Orders (Id int NOT NULL, CustomerId int NOT NULL)", {2}},
      {"", {}},
      {"CUSTOMER", {0}},
      {"[Customer] (Orders)", {0, 2}},
      {"Customers Customer_1 CustomerId OrdersArchive", {}},
      {"select 1 from dbo.ORDERS", {2}},
      {"getorders\r\norders", {1, 2}},
  };
  const Sequence names{"Customer", "GetOrders", "Orders"};
  ReferencePatterns patterns(names.sequence());
  for (const SearchCase& c : cases) {
    EXPECT_EQ(findReferences(c.text, patterns), c.positions) << c.text;
  }
}

// Through the report sequence: each name becomes a Name whose path carries it, so rows with names that
// no path can carry (a backslash or slash separates components) stay out.
TEST(SearchCorpus, ThePerPairSearchGivesTheOutcomes) {
  for (const patterns::testing_support::SearchCase& c : patterns::testing_support::searchCorpus()) {
    if (std::any_of(c.names.begin(), c.names.end(),
                    [](const std::string& name) { return name.find_first_of("\\/") != std::string::npos; })) {
      continue;
    }
    SCOPED_TRACE(testing::PrintToString(c.text));
    // Filled while sequence already points into it, so it must be a container that does not move
    // its elements.
    std::deque<catalogue::Name> names;
    ReportSequence sequence;
    for (const std::string& objectName : c.names) {
      names.emplace_back(objectName.empty() ? std::string("readme.txt")
                                            : "Db\\Tables\\dbo." + objectName + ".Table.sql");
      ASSERT_EQ(names.back().objectName(), objectName);
      sequence.push_back(&names.back());
    }
    ReferencePatterns patterns(sequence);
    EXPECT_EQ(patterns::testing_support::outcomeOf(
                  [&](const auto& found) { forEachReference(c.text, patterns, found); }),
              c.expected);
  }
}

TEST(ForEachReference, FailsToCompileOnlyWhenTheSearchReachesTheName) {
  // The text does not contain Total), but the search still has to compile its pattern at position
  // 2, and the unmatched parenthesis fails there. Customer and Orders are reported by then; Zeta
  // at position 3 is in the text but never reached.
  const Sequence names{"Customer", "Orders", "Total)", "Zeta"};
  ReferencePatterns patterns(names.sequence());
  std::vector<std::size_t> found;
  try {
    forEachReference("Customer Orders Zeta", patterns,
                     [&found](std::size_t position) { found.push_back(position); });
    ADD_FAILURE() << "Total) compiled";
  } catch (const sqlxref::PatternError& failure) {
    EXPECT_TRUE(std::string_view(failure.message()).starts_with("Unmatched ')'\n")) << failure.message();
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 1}));
}

TEST(ForEachReference, FailsOnMalformedTextNextToAName) {
  const Sequence names{"Customer", "Orders"};
  ReferencePatterns patterns(names.sequence());
  std::vector<std::size_t> found;
  // Latin-1 letters: harmless far from a name, fatal directly before one.
  EXPECT_EQ(findReferences("caf\xE9 -- Orders", patterns), (std::vector<std::size_t>{1}));
  try {
    // Customer at position 0 is reported before the search for Orders meets the bad byte, so found
    // keeps it after the exception.
    forEachReference("Customer \xE9Orders", patterns,
                     [&found](std::size_t position) { found.push_back(position); });
    ADD_FAILURE() << "no failure";
  } catch (const sqlxref::MalformedTextError& failure) {
    EXPECT_TRUE(std::string_view(failure.message()).starts_with("Invalid UTF-8 sequence"))
        << failure.message();
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace report
