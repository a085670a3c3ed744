// Workers run ahead of the writer by a bounded window of scripts. A worker loads a script and searches
// it, writing the header and entry lines of the references found; a failure on the way stays in the
// batch's slot beside the lines of the references found before it. The scripts loaded at once are
// bounded by bytes as well: eight texts of 100 MB must not all be in memory because eight workers are. The
// writer takes the results in report order and writes each script's progress line and then its result's
// lines; only when a script did not complete does it write out what it holds and then raise the stored
// failure, so the run ends exactly where a one-by-one report would.
//
// The entry lines are made by the workers because they are most of the report (tens of megabytes at
// 50,000 scripts): made by the writer, they made the writer the pace of the run.
//
// Lines are gathered and written in large pieces: when enough has gathered, before the writer would wait
// for a worker (so progress shows while the run is slow), before a failure, and at the end.
#include "report/report_writer.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/file_size.h"
#include "report/script_text.h"
#include "work/byte_budget.h"
#include "work/ordered_batch.h"

namespace report {
namespace {

// A result holds only the lines of the references found (a job drops its text when its search ends), so
// a wide window costs little memory, and it keeps every worker busy while one long script holds the
// writer up.
constexpr std::size_t kScriptsPerWorker = 64;
constexpr std::size_t kGatheredBytes = 1 << 16;

void appendLine(std::string& lines, std::string_view a, std::string_view b) {
  lines.append(a).append(b).push_back('\n');
}

struct ScriptResult {
  std::string lines;  // the header line and an entry line per reference, or nothing
};

class GatheredLines {
 public:
  explicit GatheredLines(ReportOutput& output) : output_(output) {}
  void add(std::string_view a, std::string_view b) { appendLine(lines_, a, b); }
  void add(std::string_view lines) { lines_.append(lines); }
  void writeIfLarge() {
    if (lines_.size() >= kGatheredBytes) write();
  }
  void write() {
    if (lines_.empty()) return;
    output_.write(lines_);
    lines_.clear();
  }

 private:
  ReportOutput& output_;
  std::string lines_;
};

}  // namespace

std::uint64_t ScriptFiles::sizeOf(std::string_view path) const {
  return platform::fileSize(path);
}

std::string ScriptFiles::load(std::string_view path) const {
  return loadScriptText(path);
}

void writeReportLines(const ReportSequence& sequence, const ScriptTexts& texts, const ScriptSearch& search,
                      work::Pool& pool, ReportOutput& output, std::uint64_t textBytesAtOnce) {
  work::ByteBudget budget(textBytesAtOnce);
  const auto searchScript = [&](std::size_t index, std::size_t worker, ScriptResult& result) {
    const catalogue::Name& script = *sequence[index];
    const work::ByteBudget::Claim room = budget.claim(texts.sizeOf(script.path()));
    const std::string text = texts.load(script.path());
    search(text, worker, [&](std::size_t position) {
      if (result.lines.empty()) appendLine(result.lines, "\t", script.key());
      appendLine(result.lines, "\t\t", sequence[position]->key());
    });
  };
  const std::size_t window = std::max<std::size_t>(1, pool.threads()) * kScriptsPerWorker;
  work::OrderedBatch<ScriptResult> scripts(pool, sequence.size(), window, searchScript);

  GatheredLines lines(output);
  const std::string total = std::to_string(sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const catalogue::Name& script = *sequence[i];
    lines.add(std::to_string(i + 1) + " of " + total + ": ", script.path());
    if (!scripts.nextIsReady()) lines.write();
    const auto outcome = scripts.takeOutcome();
    lines.add(outcome.result.lines);
    if (outcome.failure) {
      lines.write();
      std::rethrow_exception(outcome.failure);
    }
    lines.writeIfLarge();
  }
  lines.write();
}

}  // namespace report
