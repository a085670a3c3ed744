#include "deps/commands/analysis.h"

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
  for (const catalogue::Name& name : analysis.catalogue.names()) analysis.objects.push_back(&name);
  return analysis;
}

void scanTree(Analysis& analysis, ContextSet contexts, std::size_t jobs, Diagnostics& diagnostics,
              const ScanHooks& hooks) {
  const std::vector<IndexedObject> indexed = indexedObjects(analysis.objects);
  const ObjectIndex index(indexed);
  ReferenceTally selected(analysis.objects.size(), contexts);
  ReferenceTally every(hooks.keepAllEdges ? analysis.objects.size() : 0, ContextSet::all());
  scanScripts(
      analysis.objects, index, jobs,
      [&](std::size_t, ScannedScript& scanned) {
        for (const std::string& warning : scanned.warnings) diagnostics.warn(warning);
        if (!scanned.read) return;
        ++analysis.scriptsRead;
        const std::vector<Reference>& references = scanned.found.references;
        analysis.referencesFound += references.size();
        for (const Reference& reference : references) {
          if (!contexts.contains(reference.context)) continue;
          if (reference.resolution == Resolution::ambiguous) ++analysis.ambiguous;
          if (reference.resolution == Resolution::external) ++analysis.external;
        }
        if (hooks.inOrder) hooks.inOrder(scanned);
        selected.add(references);
        if (hooks.keepAllEdges) every.add(references);
      },
      hooks.onWorker);
  analysis.edges = selected.takeEdges();
  analysis.allEdges = every.takeEdges();
}

std::string summaryLine(const Analysis& analysis, const Diagnostics& diagnostics) {
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return "sqlxdeps: " + counted(analysis.scriptsRead, "script read", "scripts read") + ", " +
         counted(analysis.referencesFound, "reference found", "references found") + ", " +
         counted(diagnostics.warnings(), "warning", "warnings");
}

}  // namespace deps
