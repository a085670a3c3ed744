// The report's writer: scripts are loaded and searched on a pool of threads while this thread writes
// their lines in report order.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "report/report.h"

namespace report {

// Calls found with each position of the report sequence whose name text holds, ascending, and raises
// what the search meets at the position that meets it, after the positions before it. worker (below the
// writer's worker count) names the calling thread, so that a search can keep working memory per thread.
using ScriptSearch = std::function<void(std::string_view text, std::size_t worker,
                                        const std::function<void(std::size_t position)>& found)>;

// Where the report's lines go: each call hands over whole lines, each ending in a line feed.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void write(std::string_view lines) = 0;
};

// Writes the report of the sequence: for every script its progress line, then a header line and an entry
// line per reference found. The output is byte for byte that of loading and searching the scripts one by
// one, and a failure (loading, compiling, searching, writing) ends the run at the same point: everything
// before it written, nothing after.
void writeReportLines(const ReportSequence& sequence, const ScriptSearch& search, std::size_t workers,
                      ReportOutput& output);

}  // namespace report
