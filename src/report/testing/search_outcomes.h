// For tests and fuzz targets: what the per-pair search and the one-pass search give for one text, as
// values that compare, so that the two can be held against each other.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "patterns/pattern.h"
#include "report/name_search.h"
#include "report/report.h"

namespace report::outcomes {

// The positions found, in the order they were reported, and the failure that ended the search, as kind
// and message (empty when it went through).
struct SearchOutcome {
  std::vector<std::size_t> found;
  std::string failure;

  bool operator==(const SearchOutcome&) const = default;
};

inline std::string describe(const SearchOutcome& outcome) {
  std::string text = "found";
  for (const std::size_t position : outcome.found) text.append(" ").append(std::to_string(position));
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

// The per-pair search: every name compiled as \bName\b with "i" and searched with findFirst, in order.
// failing, when given, receives the position that failed.
template <typename Names>
SearchOutcome perPair(const Names& names, std::string_view text, std::size_t* failing = nullptr) {
  SearchOutcome outcome;
  std::size_t position = 0;
  try {
    for (; position < names.size(); ++position) {
      const patterns::Pattern pattern = patterns::compilePattern(referencePattern(names[position]), "i");
      if (patterns::findFirst(pattern, text)) outcome.found.push_back(position);
    }
  } catch (const sqlxref::Failure& failure) {
    outcome.failure = describeFailure(failure);
    if (failing != nullptr) *failing = position;
  }
  return outcome;
}

inline SearchOutcome onePass(const NameSearch& search, NameSearch::Scratch& scratch, std::string_view text) {
  SearchOutcome outcome;
  try {
    search.forEachReference(text, scratch,
                            [&outcome](std::size_t position) { outcome.found.push_back(position); });
  } catch (const sqlxref::Failure& failure) {
    outcome.failure = describeFailure(failure);
  }
  return outcome;
}

}  // namespace report::outcomes
