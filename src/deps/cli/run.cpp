/*
 * Runs one command line from parsing to finished output. Help or version text is written and ends
 * with status 0; otherwise the command writes through a sink into standard output or the chosen
 * file, and its own status is returned.
 */
#include "deps/cli/run.h"

#include "deps/cli/options.h"
#include "deps/commands/commands.h"
#include "failure.h"
#include "platform/data_output.h"
#include "version.h"

namespace deps {
namespace {

// The command's data, to standard output or the file of --output.
class DataSink final : public Sink {
 public:
  // Keeps a reference and owns nothing, so the output must outlive the sink; run declares them in
  // that order.
  explicit DataSink(platform::DataOutput& output) : output_(output) {}
  void write(std::string_view bytes) override { output_.write(bytes); }

 private:
  platform::DataOutput& output_;
};

}  // namespace

int run(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parseCommandLine(arguments, sqlxref::kVersion);
  if (!parsed.options) {
    const auto out = platform::standardOutputData();
    out->write(parsed.shownText);
    out->finish();
    return 0;
  }
  const Options& options = *parsed.options;
  const auto output = options.output ? platform::dataFile(*options.output) : platform::standardOutputData();
  DataSink sink(*output);
  const int status = runCommand(options, sink);
  // Reached only when the command returns normally; a failure it raises passes by without
  // finishing the output.
  output->finish();
  return status;
}

std::string failureLine(const sqlxref::Failure& failure) {
  return std::string("sqlxdeps: ") + failure.kind() + " failure: " + failure.message() + "\n";
}

}  // namespace deps
