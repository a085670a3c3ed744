#include "report/report.h"

#include <algorithm>
#include <thread>

#include "platform/streams.h"
#include "report/name_search.h"
#include "report/reference_search.h"
#include "report/report_writer.h"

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

namespace {

class StandardError final : public ReportOutput {
 public:
  void write(std::string_view lines) override { platform::writeErrorLines(lines); }
};

}  // namespace

void writeReferenceReport(const ReportSequence& sequence) {
  ReferencePatterns patterns(sequence);
  StandardError output;
  // The patterns compile as the first script's search reaches them, so one worker searches them all.
  writeReportLines(
      sequence,
      [&](std::string_view text, std::size_t, const std::function<void(std::size_t)>& found) {
        forEachReference(text, patterns, found);
      },
      1, output);
}

void writeReport(const ReportSequence& sequence) {
  const NameSearch search(sequence);
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<NameSearch::Scratch> scratch(workers);
  StandardError output;
  writeReportLines(
      sequence,
      [&](std::string_view text, std::size_t worker, const std::function<void(std::size_t)>& found) {
        search.forEachReference(text, scratch[worker], found);
      },
      workers, output);
}

}  // namespace report
