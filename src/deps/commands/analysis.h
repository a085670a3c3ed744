// The references of a whole tree, summed: lists -> catalogue -> every script read and searched ->
// edges. What every command starts from.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "deps/references/reference.h"

namespace deps {

// Where warnings go as they arise, one whole line each; counted for the summary and --fail-on.
class Diagnostics {
 public:
  void warn(const std::string& line);
  void note(const std::string& line);
  std::size_t warnings() const { return warnings_; }

 private:
  std::size_t warnings_ = 0;
};

struct Analysis {
  Analysis() = default;
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;
  Analysis(Analysis&&) = default;
  Analysis& operator=(Analysis&&) = default;

  catalogue::Catalogue catalogue;
  std::vector<const catalogue::Name*> objects;  // in catalogue (list) order; object i is index i
  std::vector<Edge> edges;                      // in the selected contexts, by first reference
  std::vector<Edge> allEdges;                   // in every context, by first reference (if kept)
  std::size_t scriptsRead = 0;
  std::size_t referencesFound = 0;  // in every context, self ones included
  std::size_t ambiguous = 0;        // references in the selected contexts resolved so
  std::size_t external = 0;
};

// Called with each script's references in output order, before they are summed; the analysis has its
// catalogue and objects by then.
using ReferenceVisitor =
    std::function<void(const Analysis& analysis, const std::vector<Reference>& references)>;

// Optionally, references made into bytes where their script was scanned, in parallel, and the bytes
// handed over in output order on the calling thread (after visit's call for the same script). make
// sees only the catalogued objects, which are complete by then and do not change.
struct RenderedReferences {
  std::function<std::string(std::span<const catalogue::Name* const> objects,
                            const std::vector<Reference>& references)>
      make;
  std::function<void(std::string_view bytes)> take;
};

// Reads the lists under root (a root whose list does not exist is a FileError), then every catalogued
// script on up to jobs threads, writing each warning to diagnostics as it arises. Without keepAllEdges,
// allEdges stays empty (on large trees it is the largest thing held).
Analysis analyseTree(const std::string& root, const std::string& listName, ContextSet contexts,
                     std::size_t jobs, Diagnostics& diagnostics, const ReferenceVisitor& visit = {},
                     const RenderedReferences& rendered = {}, bool keepAllEdges = true);

// "sqlxdeps: N scripts read, N references found, N warnings".
std::string summaryLine(const Analysis& analysis, const Diagnostics& diagnostics);

}  // namespace deps
