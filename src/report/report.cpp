#include "report/report.h"

#include <algorithm>

#include "platform/streams.h"
#include "report/reference_search.h"
#include "report/script_text.h"

namespace report {

ReportSequence reportSequence(const catalogue::Catalogue& catalogue) {
  ReportSequence sequence;
  sequence.reserve(catalogue.size());
  for (const auto& [key, name] : catalogue) sequence.push_back(&name);
  std::sort(sequence.begin(), sequence.end(), [](const catalogue::Name* left, const catalogue::Name* right) {
    return left->opCmp(*right) < 0;
  });
  return sequence;
}

std::string referencePattern(std::string_view objectName) {
  std::string pattern;
  pattern.reserve(objectName.size() + 4);
  pattern.append("\\b").append(objectName).append("\\b");
  return pattern;
}

void writeReport(const ReportSequence& sequence) {
  ReferencePatterns patterns(sequence);
  const std::string total = std::to_string(sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const catalogue::Name& script = *sequence[i];
    platform::writeErrorLine(std::to_string(i + 1) + " of " + total + ": " + script.path());
    const std::string text = loadScriptText(script.path());
    bool headerWritten = false;
    forEachReference(text, patterns, [&](std::size_t position) {
      if (!headerWritten) {
        platform::writeErrorLine("\t" + script.key());
        headerWritten = true;
      }
      platform::writeErrorLine("\t\t" + sequence[position]->key());
    });
  }
}

}  // namespace report
