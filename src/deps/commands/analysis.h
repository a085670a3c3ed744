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
#include "deps/graph/graph.h"
#include "deps/references/reference.h"
#include "deps/scan/scan.h"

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

// What a command asks of the scan beyond the edges: work on each script's text where it was scanned
// (filling the result's text or rendered bytes, after its references and edges are summed), and each
// result in output order on the calling thread. What nothing later reads is let go where it was made.
struct ScanHooks {
  ScriptVisitor onWorker;
  std::function<void(const ScannedScript& scanned)> inOrder;
  bool inOrderReadsReferences = false;  // without it each script's references go after onWorker
  bool keepEdges = true;                // without it edges stays empty (refs writes references, no edges)
  bool edgesIntoAnalysis = true;        // without it the kept edges reach inOrder only, not analysis.edges
  bool edgesOnWorker = false;           // each script's edges made for onWorker, kept or not
  bool edgesByTarget = false;  // each script's kept edges sorted by target (the graph's order) after onWorker
  bool keepAllEdges = true;  // without it allEdges stays empty (on large trees it is the largest thing held)
  ReferenceTexts referenceTexts = ReferenceTexts::kept;  // dropped: the references carry no text
  // Work for the calling thread once the scan is under way, before it takes the first script.
  std::function<void()> meanwhile;
};

// Reads the lists under root into the catalogue and objects (a root whose list does not exist is a
// FileError), writing each warning to diagnostics as it arises.
Analysis readLists(const std::string& root, const std::string& listName, Diagnostics& diagnostics);

// Reads and searches every object's script on up to jobs threads, writing each warning to diagnostics
// as it arises, and sums the references into edges.
void scanTree(Analysis& analysis, ContextSet contexts, std::size_t jobs, Diagnostics& diagnostics,
              const ScanHooks& hooks = {});

// The graph's nodes, names in order, and its edges, the pairs without self ones, as the graph questions
// read them.
std::vector<GraphNode> graphNodes(std::span<const catalogue::Name* const> names);
std::vector<GraphEdge> graphEdges(std::span<const Edge> edges);
void appendGraphEdges(std::span<const Edge> edges, std::vector<GraphEdge>& to);
Graph graphOf(const Analysis& analysis, std::span<const Edge> edges);

// "sqlxdeps: N scripts read, N references found, N warnings".
std::string summaryLine(const Analysis& analysis, const Diagnostics& diagnostics);

}  // namespace deps
