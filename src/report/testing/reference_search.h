// The per-pair reference search: every object name of the report sequence searched for, one after the
// other, in one script text. It is the plain form of the report's search, which faster searches must
// agree with, name for name.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/pattern.h"
#include "report/report.h"

namespace report {

// The compiled reference patterns of a report sequence, one per distinct object name. Each is compiled
// the first time a position asks for it, so a name that is no valid pattern fails at the point where the
// search first reaches it, after the positions before it have been searched.
class ReferencePatterns {
 public:
  explicit ReferencePatterns(const ReportSequence& sequence);

  std::size_t size() const { return slotOf_.size(); }
  // The compiled reference pattern of the Name at position. Raises the PatternError of compiling it.
  const patterns::Pattern& at(std::size_t position);

 private:
  std::vector<std::size_t> slotOf_;  // position -> index into names_ and compiled_
  std::vector<std::string_view> names_;
  std::vector<std::optional<patterns::Pattern>> compiled_;
};

// Searches text for the reference pattern of every position in sequence order and calls found with each
// position whose pattern matches, before the next position is searched. Raises the failures of compiling
// and of searching at the position that meets them.
void forEachReference(std::string_view text, ReferencePatterns& patterns,
                      const std::function<void(std::size_t position)>& found);

// The positions whose object names text holds, ascending.
std::vector<std::size_t> findReferences(std::string_view text, ReferencePatterns& patterns);

}  // namespace report
