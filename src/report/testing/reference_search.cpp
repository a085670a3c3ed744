/*
 * Gives each distinct object name of a report sequence one slot for its pattern and runs the
 * patterns over a text position by position, so a name that occurs twice is compiled once but
 * searched twice.
 */
#include "report/testing/reference_search.h"

#include <unordered_map>

namespace report {

ReferencePatterns::ReferencePatterns(const ReportSequence& sequence) {
  slotOf_.reserve(sequence.size());
  std::unordered_map<std::string_view, std::size_t> slotOfName;
  for (const catalogue::Name* name : sequence) {
    // A known name keeps its first slot: the names a, b, a give slots 0, 1, 0 and two entries in
    // names_.
    const auto [entry, added] = slotOfName.try_emplace(name->objectName(), names_.size());
    if (added) names_.push_back(name->objectName());
    slotOf_.push_back(entry->second);
  }
  compiled_.resize(names_.size());
}

const patterns::Pattern& ReferencePatterns::at(std::size_t position) {
  std::optional<patterns::Pattern>& compiled = compiled_[slotOf_[position]];
  // If compiling throws, the slot stays empty, so asking again compiles and raises again.
  if (!compiled) compiled.emplace(patterns::compilePattern(referencePattern(names_[slotOf_[position]]), "i"));
  return *compiled;
}

void forEachReference(std::string_view text, ReferencePatterns& patterns,
                      const std::function<void(std::size_t position)>& found) {
  for (std::size_t position = 0; position < patterns.size(); ++position) {
    if (patterns::findFirst(patterns.at(position), text)) found(position);
  }
}

std::vector<std::size_t> findReferences(std::string_view text, ReferencePatterns& patterns) {
  std::vector<std::size_t> positions;
  forEachReference(text, patterns, [&positions](std::size_t position) { positions.push_back(position); });
  return positions;
}

}  // namespace report
