// The report's search in one pass per script: every object name of the report sequence at once, with
// the outcome, name for name, that searching each reference pattern on its own gives, failures
// included. The search itself is the pattern engine's name set (patterns/name_set.h); this maps report
// positions to it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "patterns/name_set.h"
#include "report/report.h"

namespace report {

class NameSearch {
 public:
  // Working memory of one thread's searches, reused from text to text.
  using Scratch = patterns::NameSet::Scratch;

  // Prepares the search for these object names, by position in the report sequence. Compiles nothing
  // that can fail: a name that is no valid pattern fails where the per-name search would meet it.
  explicit NameSearch(const std::vector<std::string_view>& objectNames);
  explicit NameSearch(const ReportSequence& sequence);

  std::size_t size() const { return names_.size(); }

  // Calls found with each position whose reference pattern matches text, ascending, and raises the
  // failure that searching that position's pattern raises (malformed text, or a name that does not
  // compile) at the first position that meets one, after the positions before it. May run on many
  // threads at once, each with its own scratch; runParts, when given, may scan the parts of a long text
  // at once.
  void forEachReference(std::string_view text, Scratch& scratch,
                        const std::function<void(std::size_t position)>& found,
                        const patterns::RunParts& runParts = nullptr) const;

 private:
  patterns::NameSet names_;
};

}  // namespace report
