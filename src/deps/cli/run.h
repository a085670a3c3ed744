// sqlxdeps' run: the command line, then lists -> catalogue -> references -> the command's records ->
// the chosen format, data on standard output (or the file), diagnostics on standard error.
#pragma once

#include <string>
#include <vector>

namespace sqlxref {
class Failure;
}

namespace deps {

// Runs a command line; returns 0, or 1 when a finding named by --fail-on was found. Failures propagate.
int run(const std::vector<std::string>& arguments);

// "sqlxdeps: KIND failure: MESSAGE" and a line feed.
std::string failureLine(const sqlxref::Failure& failure);

}  // namespace deps
