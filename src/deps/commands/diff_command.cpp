// The diff command: BASE read and scanned with each script's normalised text hashed; then HEAD, with the
// same hashes and a second search of each script against an index of the objects HEAD no longer
// catalogues, for the references left dangling. HEAD's graph holds the removed objects as extra nodes
// with the dangling references as their edges in, so that impact reaches what depends on them too.
#include "deps/commands/diff_command.h"

#include <algorithm>

#include "deps/commands/analysis.h"
#include "deps/commands/commands.h"
#include "deps/diff/diff.h"
#include "deps/graph/graph.h"
#include "deps/output/markdown_writer.h"
#include "deps/output/sarif_writer.h"
#include "failure.h"
#include "paths/path_rules.h"
#include "platform/files.h"
#include "version.h"

namespace deps {
namespace {

// One tree: its analysis, the normalised text hash of each object's script and, for HEAD, the dangling
// references of each script.
struct Side {
  // The object list is filled when the lists are read and the edges when the scripts are scanned.
  // A Report keeps pointers to this Side and into its edges, so the Side has to outlive the Report
  // and its edges must not be changed in the meantime.
  Analysis analysis;
  // Parallel to analysis.objects: hashes[i] belongs to objects[i].
  std::vector<std::uint64_t> hashes;
  // Indexed by the referring object, and left empty for BASE. The targets in each reference are
  // positions in the list of removed objects, not node numbers of HEAD's graph.
  std::vector<std::vector<Reference>> dangling;
};

// Tests for the root list before reading it, so that the error can say which of the two trees
// lacks it. Both trees are read with the same list name, so the path alone could leave that
// unclear.
Analysis readTree(std::string_view which, const std::string& root, const Options& options,
                  Diagnostics& diagnostics) {
  const std::string rootList = paths::joinPath(root, options.list);
  if (!platform::pathExists(rootList))
    throw sqlxref::FileError("the " + std::string(which) + " tree's root list '" + rootList +
                             "' does not exist");
  return readLists(root, options.list, diagnostics);
}

// The tree as the comparison sees it; edgeOf gets the Edge behind each of its edges.
DiffTree diffTree(const Side& side, const std::vector<Cycle>& found, std::vector<const Edge*>& edgeOf) {
  // Carries the scanned tree over to the form compareTrees takes. It needs side.hashes filled for
  // every object, so it can run only after the scan of that tree.
  DiffTree tree;
  const std::vector<const catalogue::Name*>& objects = side.analysis.objects;
  for (std::size_t i = 0; i < objects.size(); ++i)
    tree.objects.push_back({objects[i]->key(), objects[i]->path(), side.hashes[i]});
  for (const Edge& edge : side.analysis.edges) {
    // An object that refers to itself gives no edge to compare. Skipping it here, before both
    // pushes, keeps tree.edges and edgeOf in step: with a self-reference as the second of three
    // edges, tree.edges[1] and edgeOf[1] both stand for the third.
    if (edge.from == edge.to) continue;
    tree.edges.push_back({edge.from, edge.to});
    edgeOf.push_back(&edge);
  }
  for (const Cycle& cycle : found) {
    std::vector<std::string> keys;
    // Node numbers are positions in one tree's catalogue and may differ between BASE and HEAD for
    // the same object, so a cycle is described by its keys. Sorting them makes the description
    // independent of the node at which the cycle was entered.
    for (NodeIndex node : cycle.nodes) keys.push_back(objects[node]->key());
    std::sort(keys.begin(), keys.end());
    tree.cycles.push_back(std::move(keys));
  }
  return tree;
}

// The graph of names[0 .. objects) and edges, with the removed objects after them as nodes reached by
// the dangling references only.
Graph graphOf(const std::vector<const catalogue::Name*>& names, const std::vector<Edge>& edges,
              const std::vector<std::vector<Reference>>& dangling, std::size_t objects) {
  // The call is qualified because the local variable's name already hides the function within its
  // own initializer.
  std::vector<GraphEdge> graphEdges = deps::graphEdges(edges);
  for (std::size_t from = 0; from < dangling.size(); ++from) {
    for (const Reference& reference : dangling[from]) {
      for (std::size_t to : reference.to) {
        // Removed objects are numbered after the catalogued ones. With 10 objects in HEAD, a
        // dangling reference to removed object 1 becomes an edge to node 11, which is where names
        // must hold that object. The source is the position in dangling, since reference.from is
        // numbered differently.
        GraphEdge graphEdge{static_cast<NodeIndex>(from), static_cast<NodeIndex>(objects + to), {}};
        // The other counts stay zero, so the edge carries just the context its reference was found
        // in. Two references to the same target add two edges here, each with a count of one.
        graphEdge.counts[reference.context] = 1;
        graphEdges.push_back(graphEdge);
      }
    }
  }
  return buildGraph(graphNodes(names), std::move(graphEdges));
}

// What the run found, with everything a writer needs to name it.
struct Report {
  const Side* base = nullptr;
  // Both pointers refer to the caller's sides; the report owns neither.
  const Side* head = nullptr;
  std::vector<const catalogue::Name*> headNodes;  // HEAD's objects, then the removed ones
  Graph headGraph;
  std::vector<Cycle> headCycles;
  DiffTree baseTree;
  DiffTree headTree;
  // Filled by diffTree in the order of baseTree.edges, so an index from edgesRemoved finds its
  // Edge here. headEdges does the same for headTree and edgesAdded.
  std::vector<const Edge*> baseEdges;  // the Edge behind each edge of baseTree
  std::vector<const Edge*> headEdges;
  TreeChanges changes;
  ImpactResult impacted;
  std::size_t danglingCount = 0;
};

// Builds both graphs, compares the trees and follows the impact in HEAD. Both sides must be fully
// scanned, and removed must be the same list, in the same order, that the dangling references were
// resolved against.
Report compare(const Side& base, const Side& head, const std::vector<std::size_t>& removed,
               ContextMask mask) {
  Report report;
  report.base = &base;
  report.head = &head;
  report.headNodes = head.analysis.objects;
  const std::size_t objects = head.analysis.objects.size();
  // The order of removed is kept, so that removed[i] becomes node objects + i, the number graphOf
  // gives to dangling targets and the starts below use.
  for (std::size_t object : removed) report.headNodes.push_back(base.analysis.objects[object]);
  // The removed objects have no edges out, so they are in none of HEAD's cycles.
  report.headGraph = graphOf(report.headNodes, head.analysis.edges, head.dangling, objects);
  report.headCycles = cycles(report.headGraph, mask);
  // BASE has no dangling references, so its graph has its own objects as nodes and nothing after
  // them.
  const Graph baseGraph =
      graphOf(base.analysis.objects, base.analysis.edges, {}, base.analysis.objects.size());
  report.baseTree = diffTree(base, cycles(baseGraph, mask), report.baseEdges);
  // headTree.cycles is built in the order of headCycles, so an index in changes.newCycles can be
  // used on either.
  report.headTree = diffTree(head, report.headCycles, report.headEdges);
  report.changes = compareTrees(report.baseTree, report.headTree);

  std::vector<NodeIndex> starts;
  // The impact starts from what changed in HEAD and from what was removed. Added objects are no
  // starting points. With 10 objects in HEAD, objects 7 and 2 changed and one removed, starts
  // becomes 2, 7, 10 once sorted.
  for (const ObjectPair& pair : report.changes.changed) starts.push_back(static_cast<NodeIndex>(pair.head));
  for (std::size_t i = 0; i < removed.size(); ++i) starts.push_back(static_cast<NodeIndex>(objects + i));
  std::sort(starts.begin(), starts.end());
  report.impacted = impact(report.headGraph, starts, mask);
  // Counts references, not targets: one reference that could mean two removed objects adds one.
  for (const std::vector<Reference>& found : head.dangling) report.danglingCount += found.size();
  return report;
}

// Takes a node of HEAD's graph, removed objects included, which is why it looks in headNodes and
// not in HEAD's own object list.
const std::string& nodeKey(const Report& report, std::size_t node) {
  return report.headNodes[node]->key();
}

Texts nodeKeys(const Report& report, const std::vector<NodeIndex>& nodes) {
  Texts keys;
  for (NodeIndex node : nodes) keys.push_back(nodeKey(report, node));
  return keys;
}

// The index is one into headGraph.edges, as the cycles give it, and not into headTree.edges or
// headEdges, which are numbered separately.
std::string edgeText(const Report& report, EdgeIndex edge) {
  const GraphEdge& graphEdge = report.headGraph.edges[edge];
  return nodeKey(report, graphEdge.from) + " -> " + nodeKey(report, graphEdge.to);
}

// One dangling reference with the keys of the removed objects it names.
struct DanglingPlace {
  std::size_t from = 0;
  const Reference* reference = nullptr;
  Texts to;
};

// Flattens the references into one list, by referring object and then in the order each script's
// references were stored. The places point into report.head's dangling lists and are valid as long
// as those are.
std::vector<DanglingPlace> danglingPlaces(const Report& report) {
  std::vector<DanglingPlace> places;
  const std::size_t objects = report.head->analysis.objects.size();
  for (std::size_t from = 0; from < report.head->dangling.size(); ++from) {
    for (const Reference& reference : report.head->dangling[from]) {
      DanglingPlace place{from, &reference, {}};
      // A reference counts targets from zero among the removed objects, so the offset turns each
      // into a node of HEAD's graph before its key is looked up.
      for (std::size_t removed : reference.to) place.to.push_back(nodeKey(report, objects + removed));
      places.push_back(std::move(place));
    }
  }
  return places;
}

// An edge of a tree with the place of its first reference.
struct EdgePlace {
  std::string from;
  std::string to;
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// Turns edge indexes from the comparison into keys and a place. Side, edgeOf and indexes must all
// belong to the same tree: added edges exist in HEAD alone and removed ones in BASE alone.
std::vector<EdgePlace> edgePlacesOf(const Side& side, const std::vector<const Edge*>& edgeOf,
                                    const std::vector<std::size_t>& indexes) {
  const std::vector<const catalogue::Name*>& objects = side.analysis.objects;
  std::vector<EdgePlace> found;
  for (std::size_t i : indexes) {
    const Edge& edge = *edgeOf[i];
    // The file is that of the referring object, since the line and column are positions in its
    // script.
    found.push_back({objects[edge.from]->key(), objects[edge.to]->key(), objects[edge.from]->path(),
                     edge.firstLine, edge.firstColumn});
  }
  return found;
}

// The first reference from one object of a tree to another.
const Edge& firstReference(const Side& side, NodeIndex from, NodeIndex to) {
  // The pair must have an edge in this tree, as the result is used without a test. An edge from
  // one of HEAD's cycles meets this: removed objects have no edges out, so a cycle never runs over
  // a dangling edge.
  return *std::find_if(side.analysis.edges.begin(), side.analysis.edges.end(),
                       [&](const Edge& edge) { return edge.from == from && edge.to == to; });
}

// --- records: text, jsonl, json ---

void writeRecords(const Report& report, RecordWriter& writer) {
  const TreeChanges& changes = report.changes;
  const DiffTree& base = report.baseTree;
  const DiffTree& head = report.headTree;
  // The sections are announced here and then opened in the same order below, each of them even
  // when it has no records.
  writer.begin(
      {"added", "removed", "changed", "edges_added", "edges_removed", "impact", "dangling", "cycles"});
  writer.section("added");
  for (std::size_t i : changes.added)
    writer.record(
        {{"key", head.objects[i].key}, {"base_file", nullptr}, {"head_file", head.objects[i].file}});
  writer.section("removed");
  for (std::size_t i : changes.removed)
    writer.record(
        {{"key", base.objects[i].key}, {"base_file", base.objects[i].file}, {"head_file", nullptr}});
  writer.section("changed");
  for (const ObjectPair& pair : changes.changed) {
    writer.record({{"key", head.objects[pair.head].key},
                   {"base_file", base.objects[pair.base].file},
                   {"head_file", head.objects[pair.head].file}});
  }
  // Shared by both edge sections, whose records differ only in the tree their places come from.
  const auto edges = [&](std::string_view section, const std::vector<EdgePlace>& places) {
    writer.section(section);
    for (const EdgePlace& place : places) {
      writer.record({{"from", place.from},
                     {"to", place.to},
                     {"file", place.file},
                     {"line", place.line},
                     {"column", place.column}});
    }
  };
  edges("edges_added", edgePlacesOf(*report.head, report.headEdges, changes.edgesAdded));
  edges("edges_removed", edgePlacesOf(*report.base, report.baseEdges, changes.edgesRemoved));
  writer.section("impact");
  for (const ImpactEntry& entry : report.impacted.entries) {
    writer.record({{"key", nodeKey(report, entry.node)},
                   {"distance", entry.distance},
                   {"path", nodeKeys(report, pathOf(report.impacted, entry))},
                   {"file", report.headNodes[entry.node]->path()}});
  }
  writer.section("dangling");
  for (const DanglingPlace& place : danglingPlaces(report)) {
    writer.record({{"from", nodeKey(report, place.from)},
                   {"file", report.headNodes[place.from]->path()},
                   {"line", place.reference->line},
                   {"column", place.reference->column},
                   {"context", contextName(place.reference->context)},
                   {"text", place.reference->text},
                   {"to", place.to}});
  }
  writer.section("cycles");
  for (std::size_t i : changes.newCycles) {
    // The cycle is taken from headCycles, not headTree, because the comparison's form holds the
    // keys alone and the record lists the edges too.
    const Cycle& cycle = report.headCycles[i];
    Texts edgeTexts;
    edgeTexts.reserve(cycle.edges.size());
    for (EdgeIndex edge : cycle.edges) edgeTexts.push_back(edgeText(report, edge));
    // Made by moves: an initializer list would copy every text of a large tangle's lists twice.
    Record record;
    record.push_back({"size", cycle.nodes.size()});
    record.push_back({"objects", nodeKeys(report, {cycle.nodes.begin(), cycle.nodes.end()})});
    record.push_back({"edges", std::move(edgeTexts)});
    writer.record(record);
  }
  writer.end();
}

// --- markdown ---

// Lists longer than this end with "and N more", so that a comment on a large change stays readable.
constexpr std::size_t kMarkdownListLimit = 50;

// A script that stayed in place shows its path once; one that moved shows both, as in "a.sql ->
// b.sql".
std::string filesText(const std::string& base, const std::string& head) {
  return base == head ? base : base + " -> " + head;
}

std::string placeText(const std::string& file, std::uint32_t line, std::uint32_t column) {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string joinedKeys(const Texts& keys, std::string_view separator) {
  std::string text;
  // The separator goes in front of a key once there is text before it, so "a" and "b" joined with
  // ", " give "a, b" and an empty list gives an empty text.
  for (const std::string& key : keys) text += (text.empty() ? "" : std::string(separator)) + key;
  return text;
}

void writeMarkdown(const Report& report, Sink& sink) {
  const TreeChanges& changes = report.changes;
  const DiffTree& base = report.baseTree;
  const DiffTree& head = report.headTree;
  struct Group {
    std::string name;
    Texts items;
  };
  // The groups are collected before anything is written, because the table of counts comes ahead
  // of the lists. They keep the order of the record sections.
  std::vector<Group> groups(8);
  groups[0].name = "objects added";
  for (std::size_t i : changes.added)
    groups[0].items.push_back(head.objects[i].key + " (" + head.objects[i].file + ")");
  groups[1].name = "objects removed";
  for (std::size_t i : changes.removed)
    groups[1].items.push_back(base.objects[i].key + " (" + base.objects[i].file + ")");
  groups[2].name = "objects changed";
  for (const ObjectPair& pair : changes.changed) {
    groups[2].items.push_back(head.objects[pair.head].key + " (" +
                              filesText(base.objects[pair.base].file, head.objects[pair.head].file) + ")");
  }
  groups[3].name = "edges added";
  for (const EdgePlace& place : edgePlacesOf(*report.head, report.headEdges, changes.edgesAdded))
    groups[3].items.push_back(place.from + " -> " + place.to + " (" +
                              placeText(place.file, place.line, place.column) + ")");
  groups[4].name = "edges removed";
  for (const EdgePlace& place : edgePlacesOf(*report.base, report.baseEdges, changes.edgesRemoved))
    groups[4].items.push_back(place.from + " -> " + place.to + " (" +
                              placeText(place.file, place.line, place.column) + ")");
  groups[5].name = "objects impacted";
  for (const ImpactEntry& entry : report.impacted.entries) {
    groups[5].items.push_back(nodeKey(report, entry.node) + " (distance " + std::to_string(entry.distance) +
                              ": " + joinedKeys(nodeKeys(report, pathOf(report.impacted, entry)), " -> ") +
                              ")");
  }
  groups[6].name = "dangling references";
  for (const DanglingPlace& place : danglingPlaces(report)) {
    groups[6].items.push_back(
        placeText(report.headNodes[place.from]->path(), place.reference->line, place.reference->column) +
        ": " + nodeKey(report, place.from) + " names " + joinedKeys(place.to, ", ") + " as " +
        place.reference->text + " (" + std::string(contextName(place.reference->context)) + ")");
  }
  groups[7].name = "new cycles";
  for (std::size_t i : changes.newCycles) {
    // Only the objects of a cycle are listed here; the records give its edges as well.
    const Cycle& cycle = report.headCycles[i];
    groups[7].items.push_back(std::to_string(cycle.nodes.size()) + " objects: " +
                              joinedKeys(nodeKeys(report, {cycle.nodes.begin(), cycle.nodes.end()}), ", "));
  }

  sink.write("### sqlxdeps diff\n\n");
  std::vector<std::vector<std::string>> rows;
  // Every group gets a row, also with a count of zero, while the lists below leave empty groups
  // out.
  for (const Group& group : groups) rows.push_back({group.name, std::to_string(group.items.size())});
  writeMarkdownTable({"change", "count"}, rows, sink);
  for (const Group& group : groups) {
    if (group.items.empty()) continue;
    sink.write("\n");
    // The heading gives the full count even where the list is cut: with 60 items it says 60 and
    // the limit passed is 50.
    writeMarkdownDetails(group.name + " (" + std::to_string(group.items.size()) + ")", group.items,
                         kMarkdownListLimit, sink);
  }
}

// --- sarif ---

void writeFindings(const Report& report, Sink& sink) {
  // The ids here are the ones the findings below carry. Only dangling references and new cycles
  // become findings; the other groups are left out of this format.
  static const std::vector<SarifRule> rules = {
      {"dangling", "A script refers to an object that the tree no longer catalogues."},
      {"cycle", "Objects that refer to each other in a circle cannot be deployed one after the other."},
  };
  std::vector<Finding> findings;
  for (const DanglingPlace& place : danglingPlaces(report)) {
    findings.push_back({"dangling", FindingLevel::error,
                        nodeKey(report, place.from) + " refers to " + joinedKeys(place.to, ", ") + " as '" +
                            place.reference->text + "', which the tree no longer catalogues",
                        report.headNodes[place.from]->path(), place.reference->line,
                        place.reference->column});
  }
  for (std::size_t i : report.changes.newCycles) {
    const Cycle& cycle = report.headCycles[i];
    // A circle has no single place of its own, so the finding is put at the first reference behind
    // its first edge, in the script of the object that edge leaves.
    const GraphEdge& edge = report.headGraph.edges[cycle.edges.front()];
    const Edge& first = firstReference(*report.head, edge.from, edge.to);
    findings.push_back({"cycle", FindingLevel::warning,
                        "the change closes a circle of " + std::to_string(cycle.nodes.size()) +
                            " objects that refer to each other: " +
                            joinedKeys(nodeKeys(report, {cycle.nodes.begin(), cycle.nodes.end()}), ", "),
                        report.headNodes[edge.from]->path(), first.firstLine, first.firstColumn});
  }
  writeSarif(sqlxref::kVersion, rules, findings, sink);
}

// --- the run ---

std::vector<DiffObject> objectsOf(const Analysis& analysis) {
  std::vector<DiffObject> objects;
  // The hash is zero because no script has been scanned when this list is needed: it serves to
  // find the removed objects, which has to happen before HEAD's scan.
  for (const catalogue::Name* name : analysis.objects) objects.push_back({name->key(), name->path(), 0});
  return objects;
}

bool failsOn(const Options& options, std::string_view finding) {
  return std::find(options.failOn.begin(), options.failOn.end(), finding) != options.failOn.end();
}

// Goes through all the checks without stopping at the first hit, so that each finding that fails
// the run gets its own note.
bool failing(const Report& report, const Options& options, Diagnostics& diagnostics) {
  bool found = false;
  const auto check = [&](std::string_view finding, std::string_view what, std::size_t count) {
    // A finding fails the run only if it was asked for by name and occurred at least once.
    if (count == 0 || !failsOn(options, finding)) return;
    found = true;
    diagnostics.note("sqlxdeps: failing on " + std::string(what) + ": " + std::to_string(count) + " found");
  };
  check("dangling", "dangling references", report.danglingCount);
  check("cycles", "new cycles", report.changes.newCycles.size());
  check("removed", "removed objects", report.changes.removed.size());
  check("impact", "impacted objects", report.impacted.entries.size());
  // Both trees report to the same diagnostics, so warnings from BASE count here as well as those
  // from HEAD.
  check("warnings", "warnings", diagnostics.warnings());
  return found;
}

}  // namespace

// Reads both lists, scans BASE, then scans HEAD, compares and writes. The removed objects must be
// known before HEAD's scan, as its scripts are searched for them while their text is at hand.
int runDiff(const Options& options, Sink& out) {
  const ContextSet contexts = selectedContexts(options);
  Diagnostics diagnostics;
  Side base;
  Side head;
  base.analysis = readTree("base", options.baseRoot, options, diagnostics);
  // Without a HEAD root of its own, the general root is taken as HEAD.
  head.analysis = readTree("head", options.headRoot.value_or(options.root), options, diagnostics);
  const std::vector<std::size_t> removed = removedObjects(objectsOf(base.analysis), objectsOf(head.analysis));

  // Sized before the scan so that each call of the hook can write the element of its own object
  // without the vector growing under other workers.
  base.hashes.resize(base.analysis.objects.size());
  ScanHooks baseHooks;
  baseHooks.onWorker = [&](std::size_t object, std::string_view text, const ScannedScript&) {
    base.hashes[object] = normalisedTextHash(text);
  };
  scanTree(base.analysis, contexts, options.jobs, diagnostics, baseHooks);

  std::vector<IndexedObject> removedObjects;
  for (std::size_t object : removed) {
    // The index entries are made in the order of removed, so that a position found among them is
    // also a position in that list.
    const catalogue::Name& name = *base.analysis.objects[object];
    removedObjects.push_back({name.key(), name.database(), name.objectType(), name.objectName()});
  }
  const std::vector<IndexedObject> indexed =
      danglingIndexObjects(removedObjects, indexedObjects(head.analysis.objects));
  const ObjectIndex removedIndex(indexed);
  head.hashes.resize(head.analysis.objects.size());
  head.dangling.resize(head.analysis.objects.size());
  ScanHooks headHooks;
  headHooks.onWorker = [&](std::size_t object, std::string_view text, const ScannedScript& scanned) {
    head.hashes[object] = normalisedTextHash(text);
    // With nothing removed no reference can dangle, so the second search is skipped and each
    // object's list stays empty.
    if (!removed.empty()) {
      // The source is numbered as in the index, with HEAD's objects after the removed ones: with 2
      // removed, object 3 of HEAD is passed as 5. The references already found in the script are
      // handed over along with its text.
      head.dangling[object] =
          danglingReferences(removedIndex, removed.size() + object, text, scanned.found.references, contexts);
    }
  };
  scanTree(head.analysis, contexts, options.jobs, diagnostics, headHooks);

  // Runs after both scans, when the hashes, edges and dangling references are complete.
  const Report report = compare(base, head, removed, contexts.bits);
  if (options.format == "markdown") {
    writeMarkdown(report, out);
  } else if (options.format == "sarif") {
    writeFindings(report, out);
  } else {
    writeRecords(report, *makeRecordWriter(options.format, out));
  }
  // Checked after the output is written, so a failing run still delivers its full report.
  const bool fails = failing(report, options, diagnostics);
  Analysis both;
  // Only the two totals are filled in, to give one summary for both trees. An object in both trees
  // has its script counted twice, as it was read twice.
  both.scriptsRead = base.analysis.scriptsRead + head.analysis.scriptsRead;
  both.referencesFound = base.analysis.referencesFound + head.analysis.referencesFound;
  diagnostics.note(summaryLine(both, diagnostics));
  return fails ? 1 : 0;
}

}  // namespace deps
