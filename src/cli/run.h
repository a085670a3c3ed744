// The run sequence: either the usage text, or lists -> catalogue -> report sequence -> report.
#pragma once

#include <string>

#include "cli/options.h"
#include "report/report.h"

namespace sqlxref {
class Failure;
}

namespace cli {

// What makes the report of a report sequence: report::writeReport for the tool, the per-pair reference
// for the benchmarks.
using ReportStrategy = void (*)(const report::ReportSequence& sequence);

// Runs the tool with the parsed options; returns the exit status of a completed run. Warnings about
// lists go to standard output, those about listed paths to standard error. Failures propagate.
int run(const Options& options, ReportStrategy writeReport);

// The failure report: "sqlxref: KIND failure at FILE:LINE: MESSAGE" and a line feed.
std::string failureReport(const sqlxref::Failure& failure);

}  // namespace cli
