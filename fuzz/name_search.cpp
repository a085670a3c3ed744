// The report's one-pass search for all object names against the per-pair search that defines it: every
// name compiled as \bName\b with "i" and searched with findFirst, one after the other. For each
// (names, text) input the two must find the same positions, in the same order, and end with the same
// failure (kind and message) at the same point; a scratch used for one text must not change the next.
//
// Input: the object names, one per line (LF), then the byte FF, then the text. Object names never hold a
// line end or FF, since they come from list lines; any other byte may stand in them, NUL included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "patterns/pattern.h"
#include "report/name_search.h"
#include "report/report.h"
#include "report/testing/search_outcomes.h"

namespace {

constexpr std::size_t kMaxNames = 64;

using report::outcomes::describe;
using report::outcomes::onePass;
using report::outcomes::perPair;
using Outcome = report::outcomes::SearchOutcome;

void check(const Outcome& got, const Outcome& expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "name search: %s\n  one pass: %s\n  per pair: %s\n", what, describe(got).c_str(),
               describe(expected).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\xFF');
  if (cut == std::string_view::npos) return 0;
  const std::string_view text = input.substr(cut + 1);
  std::vector<std::string_view> names;
  for (std::string_view rest = input.substr(0, cut);;) {
    const std::size_t end = rest.find('\n');
    names.push_back(rest.substr(0, end));
    if (end == std::string_view::npos || names.size() == kMaxNames) break;
    rest.remove_prefix(end + 1);
  }

  const Outcome expected = perPair(names, text);
  const report::NameSearch search(names);
  report::NameSearch::Scratch scratch;
  check(onePass(search, scratch, text), expected, "differs from the per-pair search");
  // Once more with the scratch that the first search left behind, after a search of other text.
  onePass(search, scratch, input.substr(0, cut));
  check(onePass(search, scratch, text), expected, "differs when its scratch is reused");
  return 0;
}
