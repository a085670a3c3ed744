// sqlxdeps diff: two trees read with the same list name and what the change from BASE to HEAD does to the
// graph, in a fixed order of groups.
#pragma once

#include "deps/cli/options.h"
#include "deps/output/record_writer.h"

namespace deps {

// Reads options.baseRoot and the HEAD tree (options.headRoot, else options.root) on every core and
// writes their differences to out. Returns 1 when a finding named by --fail-on was found, else 0. Raises
// FileError naming the tree whose root list does not exist.
int runDiff(const Options& options, Sink& out);

}  // namespace deps
