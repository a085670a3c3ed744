#include "report/name_search.h"

namespace report {
namespace {

std::vector<std::string_view> objectNamesOf(const ReportSequence& sequence) {
  std::vector<std::string_view> names;
  names.reserve(sequence.size());
  for (const catalogue::Name* name : sequence) names.push_back(name->objectName());
  return names;
}

}  // namespace

// The name set's names are the positions' object names, so its indexes are the report positions.
NameSearch::NameSearch(const std::vector<std::string_view>& objectNames) : names_(objectNames) {}

NameSearch::NameSearch(const ReportSequence& sequence) : NameSearch(objectNamesOf(sequence)) {}

void NameSearch::forEachReference(std::string_view text, Scratch& scratch,
                                  const std::function<void(std::size_t position)>& found,
                                  const patterns::RunParts& runParts) const {
  names_.forEachMatch(text, scratch, found, runParts);
}

}  // namespace report
