// The report made the one-by-one way, for comparing the tool against: every name searched for in every
// script with the pattern engine. Same options, same lists, same order, same lines; only slower.
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run.h"
#include "failure.h"
#include "platform/arguments.h"
#include "platform/streams.h"
#include "report/testing/reference_report.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments = platform::argumentVector(argc, argv);
    return cli::run(cli::parseOptions(arguments), report::writeReferenceReport);
  } catch (const sqlxref::Failure& failure) {
    platform::writeFailureReport(cli::failureReport(failure));
  }
  return 1;
}
