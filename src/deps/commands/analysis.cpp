/*
 * Builds the Analysis that commands start from and turns its edges into a graph. readLists must
 * come first, because scanTree goes through the objects it collects. In the scan, one callback
 * sums up each script where it was scanned, and a second adds those sums to the Analysis. Objects,
 * edges and graph nodes share one numbering, the position in analysis.objects.
 */
#include "deps/commands/analysis.h"

#include <algorithm>

#include "deps/references/references.h"
#include "deps/scan/scan.h"
#include "failure.h"
#include "paths/path_rules.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace deps {

void Diagnostics::warn(const std::string& line) {
  ++warnings_;
  platform::writeErrorLine(line);
}

// Unlike warn, leaves the count alone, so the line does not show up in the summary's number of
// warnings.
void Diagnostics::note(const std::string& line) {
  platform::writeErrorLine(line);
}

Analysis readLists(const std::string& root, const std::string& listName, Diagnostics& diagnostics) {
  // sqlxref warns about a missing root list and reports nothing; here an empty answer would pass for
  // "no dependencies", so it is a failure.
  const std::string rootList = paths::joinPath(root, listName);
  if (!platform::pathExists(rootList))
    throw sqlxref::FileError("the root list '" + rootList + "' does not exist");

  Analysis analysis;
  catalogue::collectScripts(root, listName, analysis.catalogue, [&](const catalogue::Warning& warning) {
    diagnostics.warn(catalogue::warningText(warning));
  });
  // The pointers lead into analysis.catalogue, so the catalogue must not change once they are
  // taken. A copied Analysis would still point into the first one's catalogue, and the type
  // forbids copying.
  for (const catalogue::Name& name : analysis.catalogue.names()) analysis.objects.push_back(&name);
  return analysis;
}

void scanTree(Analysis& analysis, ContextSet contexts, std::size_t jobs, Diagnostics& diagnostics,
              const ScanHooks& hooks) {
  // Each script is summed where it was scanned; the taker, which every script waits for in turn, only
  // appends.
  const ScriptVisitor summarise = [&](std::size_t script, std::string_view text, ScannedScript& scanned) {
    const std::vector<Reference>& references = scanned.found.references;
    for (const Reference& reference : references) {
      // Ambiguous and external references count in the selected contexts alone, whereas
      // referencesFound below takes in every context.
      if (!contexts.contains(reference.context)) continue;
      if (reference.resolution == Resolution::ambiguous) ++scanned.ambiguous;
      if (reference.resolution == Resolution::external) ++scanned.external;
    }
    if (hooks.keepEdges || hooks.edgesOnWorker) appendScriptEdges(references, contexts, scanned.edges);
    if (hooks.keepAllEdges) appendScriptEdges(references, ContextSet::all(), scanned.allEdges);
    scanned.referencesFound = references.size();
    // Called after the sums and before the sorting and emptying below, so the hook still sees all
    // references and the edges in the order they were made.
    if (hooks.onWorker) hooks.onWorker(script, text, scanned);
    if (hooks.edgesByTarget) {
      // Sorted here, on every thread at once, the graph and the first places find them in order.
      const auto byTarget = [](const Edge& a, const Edge& b) { return a.to < b.to; };
      std::sort(scanned.edges.begin(), scanned.edges.end(), byTarget);
      std::sort(scanned.allEdges.begin(), scanned.allEdges.end(), byTarget);
    }
    // Freed by the thread that made them, not by the taker.
    if (!hooks.inOrderReadsReferences) scanned.found.references = {};
    // Edges made just for the hook (edgesOnWorker without keepEdges) are dropped only now, after
    // it has used them.
    if (!hooks.keepEdges) scanned.edges = {};
  };
  const auto append = [](std::vector<Edge>& to, const std::vector<Edge>& edges) {
    to.insert(to.end(), edges.begin(), edges.end());
  };
  scanScripts(
      analysis.objects, jobs,
      [&](std::size_t, ScannedScript& scanned) {
        // Warnings come before the read check, so a script that could not be read still reports
        // why, yet adds nothing to the totals.
        for (const std::string& warning : scanned.warnings) diagnostics.warn(warning);
        if (!scanned.read) return;
        // These totals and lists change without a lock, which relies on scanScripts handing over
        // one script at a time.
        ++analysis.scriptsRead;
        analysis.referencesFound += scanned.referencesFound;
        analysis.ambiguous += scanned.ambiguous;
        analysis.external += scanned.external;
        if (hooks.inOrder) hooks.inOrder(scanned);
        if (hooks.edgesIntoAnalysis) append(analysis.edges, scanned.edges);
        // Needs no condition: when keepAllEdges is off, the list is empty and nothing is added.
        append(analysis.allEdges, scanned.allEdges);
      },
      summarise, hooks.referenceTexts, hooks.meanwhile);
}

// Node i comes from names[i], so an edge's object indexes serve as node indexes unchanged.
std::vector<GraphNode> graphNodes(std::span<const catalogue::Name* const> names) {
  std::vector<GraphNode> nodes;
  nodes.reserve(names.size());
  for (const catalogue::Name* name : names)
    nodes.push_back({name->key(), name->database(), name->objectType(), name->objectName()});
  return nodes;
}

void appendGraphEdges(std::span<const Edge> edges, std::vector<GraphEdge>& to) {
  for (const Edge& edge : edges) {
    // An object's references to itself are left out: from 0→1, 2→2 and 1→0 just the first and last
    // become graph edges.
    if (edge.from == edge.to) continue;
    // Object indexes are converted to NodeIndex without a range check, so they have to fit that
    // type.
    GraphEdge graphEdge{static_cast<NodeIndex>(edge.from), static_cast<NodeIndex>(edge.to), {}};
    graphEdge.counts.byContext = edge.counts;
    to.push_back(graphEdge);
  }
}

std::vector<GraphEdge> graphEdges(std::span<const Edge> edges) {
  std::vector<GraphEdge> graphEdges;
  // An upper bound, since self edges are skipped.
  graphEdges.reserve(edges.size());
  appendGraphEdges(edges, graphEdges);
  return graphEdges;
}

// Takes the edges separately, so a caller can pass either list of the analysis; their indexes must
// refer to analysis.objects.
Graph graphOf(const Analysis& analysis, std::span<const Edge> edges) {
  return buildGraph(graphNodes(analysis.objects), graphEdges(edges));
}

std::string summaryLine(const Analysis& analysis, const Diagnostics& diagnostics) {
  // Picks the singular for exactly 1, so zero takes the plural: "1 script read", "0 warnings".
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return "sqlxdeps: " + counted(analysis.scriptsRead, "script read", "scripts read") + ", " +
         counted(analysis.referencesFound, "reference found", "references found") + ", " +
         counted(diagnostics.warnings(), "warning", "warnings");
}

}  // namespace deps
