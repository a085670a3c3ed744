#include <exception>
#include <string>

#include "deps/cli/run.h"
#include "failure.h"
#include "platform/arguments.h"
#include "platform/streams.h"

int main(int argc, char** argv) {
  // The one place that catches: a failure of use or of the run ends it here with status 2.
  try {
    return deps::run(platform::argumentVector(argc, argv));
  } catch (const sqlxref::Failure& failure) {
    platform::writeLastDiagnostic(deps::failureLine(failure));
  } catch (const std::exception& unexpected) {
    platform::writeLastDiagnostic(std::string("sqlxdeps: internal failure: ") + unexpected.what() + "\n");
  }
  return 2;
}
