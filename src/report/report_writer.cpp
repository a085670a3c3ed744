// Workers run ahead of the writer by a bounded window of scripts. A worker loads a script and searches
// it, writing the header and entry lines of the references found; a failure on the way stays in the
// script's future and the lines of the references found before it stay in its result. The writer takes
// the results in report order and writes each script's progress line and then its result's lines; only
// when a script did not complete does it write out what it holds and then raise the stored failure, so
// the run ends exactly where a one-by-one report would.
//
// The entry lines are made by the workers because they are most of the report (tens of megabytes at
// 50,000 scripts): made by the writer, they made the writer the pace of the run.
//
// Lines are gathered and written in large pieces: when enough has gathered, before the writer would wait
// for a worker (so progress shows while the run is slow), before a failure, and at the end.
#include "report/report_writer.h"

#include <future>
#include <string>
#include <vector>

#include "report/ordered_work.h"
#include "report/script_text.h"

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
  bool complete = false;
  std::shared_future<void> failure;  // holds what the load or search raised when complete is false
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

void writeReportLines(const ReportSequence& sequence, const ScriptSearch& search, std::size_t workers,
                      ReportOutput& output) {
  const auto searchScript = [&](std::size_t index, std::size_t worker) {
    ScriptResult result;
    std::packaged_task<void()> task([&] {
      const catalogue::Name& script = *sequence[index];
      const std::string text = loadScriptText(script.path());
      search(text, worker, [&](std::size_t position) {
        if (result.lines.empty()) appendLine(result.lines, "\t", script.key());
        appendLine(result.lines, "\t\t", sequence[position]->key());
      });
      result.complete = true;
    });
    result.failure = task.get_future().share();
    task();
    return result;
  };
  OrderedWork<ScriptResult> work(sequence.size(), workers, workers * kScriptsPerWorker, searchScript);

  GatheredLines lines(output);
  const std::string total = std::to_string(sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const catalogue::Name& script = *sequence[i];
    lines.add(std::to_string(i + 1) + " of " + total + ": ", script.path());
    if (!work.nextIsReady()) lines.write();
    const ScriptResult& result = work.take();
    lines.add(result.lines);
    if (!result.complete) {
      lines.write();
      result.failure.get();
    }
    lines.writeIfLarge();
  }
  lines.write();
}

}  // namespace report
