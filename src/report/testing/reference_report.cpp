#include "report/testing/reference_report.h"

#include <functional>
#include <string_view>

#include "platform/streams.h"
#include "report/report_writer.h"
#include "report/testing/reference_search.h"
#include "work/pool.h"

namespace report {
namespace {

class StandardError final : public ReportOutput {
 public:
  void write(std::string_view lines) override { platform::writeErrorLines(lines); }
};

}  // namespace

void writeReferenceReport(const ReportSequence& sequence) {
  ReferencePatterns patterns(sequence);
  StandardError output;
  // The patterns compile as the first script's search reaches them, so this thread alone searches them.
  work::Pool noThreads(0);
  writeReportLines(
      sequence, ScriptFiles(),
      [&](std::string_view text, std::size_t, const std::function<void(std::size_t)>& found) {
        forEachReference(text, patterns, found);
      },
      noThreads, output);
}

}  // namespace report
