// sqlxdeps' commands: each turns the analysis of a tree into its records, in a fixed order, and writes
// them in the chosen format. Each returns whether a finding that --fail-on names was found.
#pragma once

#include "deps/cli/options.h"
#include "deps/output/record_writer.h"
#include "deps/references/reference.h"

namespace deps {

// Runs options.command, writing data to out and warnings and notes to standard error. Returns 1 when a
// finding named by --fail-on was found, else 0. Raises UsageError for a name that names no object.
int runCommand(const Options& options, Sink& out);

// The contexts --context selects, or the command's default: every context for refs, code and dynamic
// for the rest.
ContextSet selectedContexts(const Options& options);

}  // namespace deps
