#include <exception>
#include <string>
#include <vector>

#include "cli/run.h"
#include "failure.h"
#include "platform/arguments.h"
#include "platform/streams.h"
#include "report/report.h"

int main(int argc, char** argv) {
  // The one place that catches: every failure ends the run here, reported on standard output.
  try {
    std::vector<std::string> arguments = platform::argumentVector(argc, argv);
    return cli::run(cli::parseOptions(arguments), report::writeReport);
  } catch (const sqlxref::Failure& failure) {
    platform::writeFailureReport(cli::failureReport(failure));
  } catch (const std::exception& unexpected) {
    platform::writeFailureReport(std::string("sqlxref: internal failure: ") + unexpected.what() + "\n");
  }
  return 1;
}
