#include "cli/run.h"

#include <string_view>

#include "catalogue/catalogue.h"
#include "cli/options.h"
#include "failure.h"
#include "platform/streams.h"
#include "report/report.h"

namespace cli {
namespace {

// The source file as it stands below src/, however the compiler was handed it.
std::string_view sourceFile(const std::source_location& where) {
  const std::string_view file = where.file_name();
  for (std::string_view marker : {"/src/", "\\src/", "\\src\\", "/src\\"}) {
    const std::size_t at = file.rfind(marker);
    if (at != std::string_view::npos) return file.substr(at + marker.size());
  }
  return file;
}

// sqlxref's place for each warning, written as it arises: a listed path that is missing goes with the
// report to standard error; the lists' own warnings go to standard output.
void writeWarning(const catalogue::Warning& warning) {
  if (warning.kind == catalogue::Warning::Kind::missingPath) {
    platform::writeErrorLine(catalogue::warningText(warning));
  } else {
    platform::writeOutputLine(catalogue::warningText(warning));
  }
}

}  // namespace

int run(const Options& options, ReportStrategy writeReport) {
  if (options.help) {
    for (const std::string& line : usageText(options.programName)) platform::writeOutputLine(line);
    platform::finishOutput();
    return 0;
  }
  catalogue::Catalogue catalogue;
  catalogue::collectScripts(options.rootDirectory, options.listName, catalogue, writeWarning);
  writeReport(report::reportSequence(catalogue));
  platform::finishOutput();
  return 0;
}

std::string failureReport(const sqlxref::Failure& failure) {
  std::string report = "sqlxref: ";
  report += failure.kind();
  report += " failure at ";
  report += sourceFile(failure.where());
  report += ':';
  report += std::to_string(failure.where().line());
  report += ": ";
  report += failure.message();
  report += '\n';
  return report;
}

}  // namespace cli
