// The run sequence: options, then either the usage text or lists -> catalogue -> report sequence ->
// report.
#pragma once

#include <string>
#include <vector>

namespace sqlxref {
class Failure;
}

namespace cli {

// Runs the tool on an argument vector; returns the exit status of a completed run. Failures propagate.
int run(std::vector<std::string> arguments);

// The failure report: "sqlxref: KIND failure at FILE:LINE: MESSAGE" and a line feed.
std::string failureReport(const sqlxref::Failure& failure);

}  // namespace cli
