// sqlxdeps html: the analysis of a tree as one self-contained page (deps/html), with the first references
// of each edge and their lines kept while the scripts stream in.
#pragma once

#include "deps/cli/options.h"
#include "deps/output/record_writer.h"

namespace deps {

// Writes the page of the tree that options names to out, warnings and the summary line to standard
// error. Returns 1 when a finding named by --fail-on was found, else 0.
int runHtml(const Options& options, Sink& out);

}  // namespace deps
