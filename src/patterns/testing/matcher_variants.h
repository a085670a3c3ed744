// The matcher variants that must agree, for the engine's tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "patterns/engines.h"
#include "patterns/pattern.h"

namespace patterns::testing_support {

// The name is a bare pointer that is not owned; allVariants fills it with string literals, which
// outlive every Variant.
struct Variant {
  const char* name;
  std::function<std::optional<MatchResult>(const Pattern&, std::string_view)> search;
};

// Both engines run with the program's own prefilter and again with a null one, so a prefilter that
// skips a real match shows up as a difference within the pair.
inline std::vector<Variant> allVariants() {
  return {
      {"findFirst", [](const Pattern& p, std::string_view s) { return findFirst(p, s); }},
      {"vm+prefilter",
       [](const Pattern& p, std::string_view s) {
         return searchPikeVm(p.program(), s, p.program().prefilter.get());
       }},
      {"vm", [](const Pattern& p, std::string_view s) { return searchPikeVm(p.program(), s, nullptr); }},
      {"bitstate+prefilter",
       [](const Pattern& p, std::string_view s) {
         return searchBitState(p.program(), s, p.program().prefilter.get());
       }},
      {"bitstate",
       [](const Pattern& p, std::string_view s) { return searchBitState(p.program(), s, nullptr); }},
  };
}

// A match as "<start>:{group 0}{group 1}-..." with "-" for a group that took no part; "no match"; or the
// failure's message.
inline std::string describe(const std::optional<MatchResult>& match, std::string_view subject) {
  if (!match) return "no match";
  // With groups 0 at 1 to 3, 1 at 1 to 2 and 2 unmatched, the subject "xab" gives "1:{ab}{a}-".
  // The braces keep a group that matched nothing, "{}", apart from one that took no part, "-".
  std::string text = std::to_string(match->groups[0].begin) + ":";
  for (std::size_t group = 0; group < match->groups.size(); ++group) {
    if (match->groups[group].matched) {
      text += '{';
      text += match->capture(subject, group);
      text += '}';
    } else {
      text += "-";
    }
  }
  return text;
}

// Turns a raised Failure into its message, so variants can be compared as texts even when they
// fail; any other exception passes through.
template <typename Search>
std::string outcome(Search search) {
  try {
    return search();
  } catch (const sqlxref::Failure& failure) {
    return failure.message();
  }
}

}  // namespace patterns::testing_support
