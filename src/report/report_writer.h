// The report's writer: scripts are loaded and searched on the pool's threads while this thread writes
// their lines in report order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "report/report.h"
#include "work/pool.h"

namespace report {

// Calls found with each position of the report sequence whose name text holds, ascending, and raises
// what the search meets at the position that meets it, after the positions before it. worker (below the
// pool's workers()) names the calling thread, so that a search can keep working memory per thread.
using ScriptSearch = std::function<void(std::string_view text, std::size_t worker,
                                        const std::function<void(std::size_t position)>& found)>;

// Where the writer gets a script's text from: the files, or a table in tests. Called on many threads.
class ScriptTexts {
 public:
  virtual ~ScriptTexts() = default;
  // About the bytes that loading the script holds, 0 when that cannot be told; never raises.
  virtual std::uint64_t sizeOf(std::string_view path) const = 0;
  // The script's text; raises what loading it raises.
  virtual std::string load(std::string_view path) const = 0;
};

// The script files, read with loadScriptText.
class ScriptFiles final : public ScriptTexts {
 public:
  std::uint64_t sizeOf(std::string_view path) const override;
  std::string load(std::string_view path) const override;
};

// Where the report's lines go: each call hands over whole lines, each ending in a line feed.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void write(std::string_view lines) = 0;
};

// Scripts loaded at once hold at most the larger of this and the largest script.
constexpr std::uint64_t kTextBytesAtOnce = std::uint64_t{256} << 20;

// Writes the report of the sequence: for every script its progress line, then a header line and an entry
// line per reference found. The output is byte for byte that of loading and searching the scripts one by
// one, and a failure (loading, compiling, searching, writing) ends the run at the same point: everything
// before it written, nothing after.
void writeReportLines(const ReportSequence& sequence, const ScriptTexts& texts, const ScriptSearch& search,
                      work::Pool& pool, ReportOutput& output,
                      std::uint64_t textBytesAtOnce = kTextBytesAtOnce);

}  // namespace report
