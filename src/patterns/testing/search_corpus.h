// One table of whole-word searches for every searcher that must give the same answer: findFirst of
// \b name \b in each of its variants, the literal set, the name set, and the report's per-pair search.
// Each row holds names, a text, and what searching the names one after another gives: the names found,
// in order, and the failure that ends the search, if one does.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "failure.h"

namespace patterns::testing_support {

// The names found, in the order they were reported, and the failure that ended the search, as kind and
// message (empty when it went through).
struct SearchOutcome {
  std::vector<std::size_t> found;
  std::string failure;

  bool operator==(const SearchOutcome&) const = default;
};

inline std::string describe(const SearchOutcome& outcome) {
  std::string text = "found";
  for (const std::size_t name : outcome.found) text.append(" ").append(std::to_string(name));
  if (!outcome.failure.empty()) text.append("; fails: ").append(outcome.failure);
  return text;
}

// So that test assertions show an outcome.
inline std::ostream& operator<<(std::ostream& out, const SearchOutcome& outcome) {
  return out << describe(outcome);
}

inline std::string describeFailure(const sqlxref::Failure& failure) {
  return std::string(failure.kind()).append(": ").append(failure.message());
}

// Runs a search that reports names through found(name) and may raise, and collects its outcome.
template <typename Search>
SearchOutcome outcomeOf(Search search) {
  SearchOutcome outcome;
  try {
    search([&outcome](std::size_t name) { outcome.found.push_back(name); });
  } catch (const sqlxref::Failure& failure) {
    outcome.failure = describeFailure(failure);
  }
  return outcome;
}

struct SearchCase {
  std::vector<std::string> names;
  std::string text;
  SearchOutcome expected;
  // Every name is literal characters and `.` alone, as the literal set takes them.
  bool plain = false;
};

inline const std::vector<SearchCase>& searchCorpus() {
  static const std::vector<SearchCase> cases = {
      // Whole words in any letter case; each name found once, in the names' order.
      {{"Customer", "Orders", "customer"}, "select * from dbo.ORDERS join [Customer]", {{0, 1, 2}, ""}, true},
      {{"Customer"}, "CustomerId Customers Customer_1", {{}, ""}, true},
      {{"Orders"}, "GetOrders OrdersArchive x dbo.Orders", {{0}, ""}, true},
      {{"a"}, "a", {{0}, ""}, true},
      {{"k", "s"}, "-\xE2\x84\xAA- \xC5\xBF", {{0, 1}, ""}, true},
      {{"x", "Caf\xC3\xA9"}, "caf\xE9 x", {{0}, ""}, true},
      {{"Caf\xC3\xA9"}, "CAF\xC3\x89 au lait", {{0}, ""}, true},
      // A name that begins or ends with a non-word character needs a word character next to that end.
      {{"Total%"}, "x = Total%", {{}, ""}, true},
      {{"Total%"}, "x = Total%x", {{0}, ""}, true},
      {{"Total%", "%x"}, "Total% Total%y %x a%x", {{0, 1}, ""}, true},
      // A dot is any one character but CR and LF.
      {{"Order.Details", "Order"}, "Order Details", {{0, 1}, ""}, true},
      {{"Order.Details"}, "from Order_Details d", {{0}, ""}, true},
      {{"Order.Details"}, "from Order\nDetails d", {{}, ""}, true},
      {{"A.B"}, "A\nB", {{}, ""}, true},
      {{"hr.x"}, "Xhr.x hr\xC3\xA9x", {{0}, ""}, true},
      // The empty name is two word boundaries: any word character will do.
      {{"", "a"}, "  a ", {{0, 1}, ""}},
      {{""}, " - ", {{}, ""}},
      {{""}, "", {{}, ""}},
      // Other pattern characters keep their meaning.
      {{"Order(s)", "Total"}, "Orders Total", {{0, 1}, ""}},
      {{"Order(s)"}, "Order", {{}, ""}},
      {{"C++"}, "a C++ b", {{0}, ""}},
      // Escapes are literal characters too: an escaped dot is a dot alone.
      {{"Order\\.Details"}, "Order Details Order_Details", {{}, ""}},
      {{"Order\\.Details", "x\\-y"}, "Order.Details x-y", {{0, 1}, ""}},
      {{"a{", "b}"}, "a{b} a{x", {{0}, ""}},
      // A name that does not compile fails when the search reaches it, after the names before it.
      {{"a", "Total)", "b"},
       "a b",
       {{0}, "pattern: Unmatched ')'\nPattern with error: `\\bTotal)` <--HERE-- `\\b`"}},
      {{"Total("}, "", {{}, "pattern: no matching ')'\nPattern with error: `\\bTotal(\\b` <--HERE-- ``"}},
      // Malformed text fails only where a name's search decodes it.
      {{"ab", "cd"},
       "ab \xFF"
       "cd",
       {{0}, "text: Invalid UTF-8 sequence (at index 1)"},
       true},
      {{"ab", "cd"},
       "ab \x80\x80\x80\x80"
       "cd",
       {{0}, "text: Not the end of the UTF sequence (at index 7)"},
       true},
      {{"ab.d"}, "ab\xC3", {{}, "text: Attempted to decode past the end of a string (at index 1)"}, true},
      {{"Customer", "Orders"}, "caf\xE9 -- Orders \xFF", {{1}, ""}, true},
      {{"ab"}, "ab\xFF xab\xFF", {{}, "text: Invalid UTF-8 sequence (at index 1)"}, true},
  };
  return cases;
}

}  // namespace patterns::testing_support
