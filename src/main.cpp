#include <exception>
#include <string>

#include "cli/run.h"
#include "failure.h"
#include "platform/arguments.h"
#include "platform/streams.h"

int main(int argc, char** argv) {
  // The one place that catches: every failure ends the run here, reported on standard output.
  try {
    return cli::run(platform::argumentVector(argc, argv));
  } catch (const sqlxref::Failure& failure) {
    platform::writeFailureReport(cli::failureReport(failure));
  } catch (const std::exception& unexpected) {
    platform::writeFailureReport(std::string("sqlxref: internal failure: ") + unexpected.what() + "\n");
  }
  return 1;
}
