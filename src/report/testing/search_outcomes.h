// For tests and fuzz targets: what the per-pair search and the one-pass search give for one text, as
// values that compare (patterns/testing/search_corpus.h), so that the two can be held against each other.
#pragma once

#include <cstddef>
#include <string_view>

#include "patterns/pattern.h"
#include "patterns/testing/search_corpus.h"
#include "report/name_search.h"
#include "report/report.h"

namespace report::testing_support {

using patterns::testing_support::describe;
using patterns::testing_support::describeFailure;
using patterns::testing_support::SearchOutcome;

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
  return patterns::testing_support::outcomeOf(
      [&](const auto& found) { search.forEachReference(text, scratch, found); });
}

}  // namespace report::testing_support
