#include "deps/cli/run.h"

#include "deps/cli/options.h"
#include "failure.h"
#include "platform/data_output.h"

namespace deps {

int run(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parseCommandLine(arguments, SQLXDEPS_VERSION);
  if (!parsed.options) {
    const auto out = platform::standardOutputData();
    out->write(parsed.shownText);
    out->finish();
    return 0;
  }
  throw sqlxref::UsageError("not yet");
}

std::string failureLine(const sqlxref::Failure& failure) {
  return std::string("sqlxdeps: ") + failure.kind() + " failure: " + failure.message() + "\n";
}

}  // namespace deps
