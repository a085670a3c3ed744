// The report made the one-by-one way, for comparing the tool against: every name searched for in every
// script with the pattern engine. Same options, same lists, same order, same lines; only slower.
#include <string>

#include "catalogue/catalogue.h"
#include "cli/options.h"
#include "cli/run.h"
#include "failure.h"
#include "platform/arguments.h"
#include "platform/streams.h"
#include "report/report.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments = platform::argumentVector(argc, argv);
    bool help = false;
    std::string rootDirectory = ".";
    std::string listName = "filelist.txt";
    cli::parseOptions(arguments, help, rootDirectory, listName);
    catalogue::Catalogue catalogue;
    catalogue::collectScripts(rootDirectory, listName, catalogue);
    report::writeReferenceReport(report::reportSequence(catalogue));
    platform::finishOutput();
  } catch (const sqlxref::Failure& failure) {
    platform::writeFailureReport(cli::failureReport(failure));
    return 1;
  }
  return 0;
}
