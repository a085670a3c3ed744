// The commands over one analysis. Records are made here, formats are the writers' business; the graph
// questions are the graph's. Keys, files and positions come from the catalogue, in its order.
#include "deps/commands/commands.h"

#include <algorithm>
#include <set>

#include "catalogue/catalogue.h"
#include "deps/commands/analysis.h"
#include "deps/commands/diff_command.h"
#include "deps/commands/html_command.h"
#include "deps/graph/graph.h"
#include "deps/output/graph_writers.h"
#include "deps/output/sarif_writer.h"
#include "failure.h"
#include "platform/files.h"
#include "version.h"
#include "work/pool.h"

namespace deps {
namespace {

bool failsOn(const Options& options, std::string_view finding) {
  return std::find(options.failOn.begin(), options.failOn.end(), finding) != options.failOn.end();
}

// What a run has to tell: the writer for its records, and the findings for SARIF and --fail-on.
class Output {
 public:
  Output(const Options& options, Sink& out) : options_(options), out_(out) {
    if (options.format != "sarif" && options.format != "dot" && options.format != "mermaid")
      writer_ = makeRecordWriter(options.format, out, {.jobs = options.jobs});
  }
  RecordWriter* records() { return writer_.get(); }
  bool sarif() const { return options_.format == "sarif"; }
  Sink& sink() { return out_; }

 private:
  const Options& options_;
  Sink& out_;
  std::unique_ptr<RecordWriter> writer_;
};

// Setters for a record refilled in place: a text keeps its memory, so refilling costs no allocation.
void setText(Record& record, std::size_t field, std::string_view text) {
  std::get<std::string>(record[field].value.content).assign(text);
}

template <std::integral Number>
void setNumber(Record& record, std::size_t field, Number number) {
  record[field].value.content = static_cast<std::int64_t>(number);
}

template <typename TextOf>
void setTexts(Record& record, std::size_t field, std::size_t count, TextOf textOf) {
  Texts& texts = std::get<Texts>(record[field].value.content);
  texts.resize(count);
  for (std::size_t i = 0; i < count; ++i) texts[i].assign(textOf(i));
}

struct Tree {
  Analysis analysis;
  Graph graph;
  // The edge of analysis.edges behind each graph edge: its first reference's place.
  std::vector<std::size_t> firstOf;
  std::size_t jobs = 0;  // -j: the threads for the command's own work (0: every core)
};

ContextMask maskOf(ContextSet set) {
  return set.bits;
}

const std::string& keyOf(const Tree& tree, std::size_t object) {
  return tree.analysis.objects[object]->key();
}

const std::string& fileOf(const Tree& tree, std::size_t object) {
  return tree.analysis.objects[object]->path();
}

// Calls make(i) for every i below count; for many, in parts on the pool (-j N: a pool of its own), since
// each text made from keys waits on the objects' names, spread over memory.
template <typename Make>
void makeEach(const Tree& tree, std::size_t count, const Make& make) {
  constexpr std::size_t kPartSize = 2048;
  const std::size_t parts = (count + kPartSize - 1) / kPartSize;
  if (parts < 4) {
    for (std::size_t i = 0; i < count; ++i) make(i);
    return;
  }
  work::JobsPool pool(tree.jobs);
  pool.pool().runParts(parts, [&](std::size_t part) {
    const std::size_t end = std::min(count, (part + 1) * kPartSize);
    for (std::size_t i = part * kPartSize; i < end; ++i) make(i);
  });
}

// The edges of analysis.edges behind the graph's edges, index for index: the graph keeps one edge per
// pair without self-edges, sorted by (from, to), so the same order of the analysis's pairs lines them up.
// The scan hands the graph commands each script's edges sorted by target, one script after another, so
// the order is there already as a rule.
std::vector<std::size_t> firstReferences(const std::vector<Edge>& edges) {
  std::vector<std::size_t> first;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].from != edges[i].to) first.push_back(i);
  }
  const auto byPair = [&](std::size_t a, std::size_t b) {
    return std::pair{edges[a].from, edges[a].to} < std::pair{edges[b].from, edges[b].to};
  };
  if (!std::is_sorted(first.begin(), first.end(), byPair)) std::sort(first.begin(), first.end(), byPair);
  return first;
}

// The first reference of a graph edge's pair, for the place a finding points at.
const Edge& placeOf(const Tree& tree, EdgeIndex edge) {
  return tree.analysis.edges[tree.firstOf.at(edge)];
}

std::uint32_t countIn(const Edge& edge, ContextSet contexts) {
  std::uint32_t count = 0;
  for (std::size_t c = 0; c < kContextCount; ++c) {
    if (contexts.contains(static_cast<Context>(c))) count += edge.counts[c];
  }
  return count;
}

// --- objects, refs, edges ---

void writeObjects(const Tree& tree, ContextSet contexts, RecordWriter& writer) {
  const std::size_t count = tree.analysis.objects.size();
  std::vector<std::size_t> out(count), in(count);
  for (const Edge& edge : tree.analysis.edges) {
    if (edge.from == edge.to) continue;
    out[edge.from] += countIn(edge, contexts);
    in[edge.to] += countIn(edge, contexts);
  }
  writer.begin({"objects"});
  writer.section("objects");
  const Record shape = {{"key", ""},  {"database", ""}, {"type", ""}, {"name", ""},
                        {"file", ""}, {"out", 0},       {"in", 0}};
  writer.records(shape, count, [&](std::size_t i, Record& record) {
    const catalogue::Name& name = *tree.analysis.objects[i];
    setText(record, 0, name.key());
    setText(record, 1, name.database());
    setText(record, 2, name.objectType());
    setText(record, 3, name.objectName());
    setText(record, 4, name.path());
    setNumber(record, 5, out[i]);
    setNumber(record, 6, in[i]);
    return true;
  });
  writer.end();
}

// The record of a reference, refilled for each one: its texts keep their memory, so that hundreds of
// thousands of references cost no allocation each.
class ReferenceRecord {
 public:
  explicit ReferenceRecord(std::span<const catalogue::Name* const> objects) : objects_(objects) {}

  // The record's fields, as the last of() left them.
  const Record& shape() const { return record_; }

  const Record& of(const Reference& reference) {
    const catalogue::Name& from = *objects_[reference.from];
    const auto keys = [&](const ObjectList& targets) {
      return [&](std::size_t i) -> const std::string& { return objects_[targets[i]]->key(); };
    };
    setText(record_, 0, from.key());
    setText(record_, 1, from.path());
    setNumber(record_, 2, reference.line);
    setNumber(record_, 3, reference.column);
    setText(record_, 4, contextName(reference.context));
    setText(record_, 5, reference.text);
    setTexts(record_, 6, reference.to.size(), keys(reference.to));
    setTexts(record_, 7, reference.also.size(), keys(reference.also));
    setText(record_, 8, resolutionName(reference.resolution));
    record_[9].value.content = reference.self;
    return record_;
  }

 private:
  std::span<const catalogue::Name* const> objects_;
  Record record_ = {{"from", ""}, {"file", ""},    {"line", 0},       {"column", 0},      {"context", ""},
                    {"text", ""}, {"to", Texts{}}, {"also", Texts{}}, {"resolution", ""}, {"self", false}};
};

// An edges record: one (from, to) pair with its counts and its first reference's place.
Record edgeShape() {
  return {{"from", ""},  {"to", ""},     {"code", 0}, {"dynamic", 0},
          {"string", 0}, {"comment", 0}, {"line", 0}, {"column", 0}};
}

bool fillEdge(std::span<const catalogue::Name* const> objects, const Edge& edge, Record& record) {
  if (edge.from == edge.to) return false;
  setText(record, 0, objects[edge.from]->key());
  setText(record, 1, objects[edge.to]->key());
  setNumber(record, 2, edge.counts[static_cast<std::size_t>(Context::code)]);
  setNumber(record, 3, edge.counts[static_cast<std::size_t>(Context::dynamic)]);
  setNumber(record, 4, edge.counts[static_cast<std::size_t>(Context::string)]);
  setNumber(record, 5, edge.counts[static_cast<std::size_t>(Context::comment)]);
  setNumber(record, 6, edge.firstLine);
  setNumber(record, 7, edge.firstColumn);
  return true;
}

// The widths of the edges' text table, fixed before the first script is scanned so that its rows can be
// written as the scripts come in. A key column is as wide as nine keys in ten of the catalogue, so that a
// few long names do not pad every row of the table (a longer key widens its own row); a number column is
// as wide as its header, and at least six characters (999,999).
std::vector<std::size_t> edgeWidths(std::span<const catalogue::Name* const> objects) {
  constexpr std::size_t kNumberWidth = 6;
  std::vector<std::size_t> keyWidths;
  keyWidths.reserve(objects.size());
  for (const catalogue::Name* name : objects) keyWidths.push_back(textCellWidth(name->key()));
  std::size_t keys = 0;
  if (!keyWidths.empty()) {
    auto tenthFromTop = keyWidths.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(keyWidths.size() - 1, keyWidths.size() * 9 / 10));
    std::nth_element(keyWidths.begin(), tenthFromTop, keyWidths.end());
    keys = *tenthFromTop;
  }
  std::vector<std::size_t> widths = {keys, keys};
  widths.resize(edgeShape().size(), kNumberWidth);
  return widths;
}

std::string_view strongestContext(const Edge& edge) {
  for (Context context : {Context::code, Context::dynamic, Context::string, Context::comment}) {
    if (edge.counts[static_cast<std::size_t>(context)] > 0) return contextName(context);
  }
  return contextName(Context::comment);
}

DrawnGraph drawing(const Tree& tree) {
  DrawnGraph drawn;
  for (const catalogue::Name* name : tree.analysis.objects)
    drawn.nodes.push_back({name->key(), name->database(), name->objectType(), name->objectName()});
  for (const Edge& edge : tree.analysis.edges) {
    if (edge.from == edge.to) continue;
    drawn.edges.push_back(
        {keyOf(tree, edge.from), keyOf(tree, edge.to), std::string(strongestContext(edge))});
  }
  return drawn;
}

// --- impact, needs ---

std::vector<NodeIndex> startsOf(const Tree& tree, const Options& options, Diagnostics& diagnostics) {
  std::set<NodeIndex> starts;
  for (const std::string& name : options.names) {
    const NameLookup found = lookupName(tree.graph, name);
    if (found.matches.empty()) {
      std::string message = "'" + name + "' names no catalogued object";
      if (!found.closest.empty()) {
        message += "; the closest are ";
        for (std::size_t i = 0; i < found.closest.size(); ++i)
          message += (i > 0 ? ", " : "") + keyOf(tree, found.closest[i]);
      }
      throw sqlxref::UsageError(message);
    }
    if (found.matches.size() > 1) {
      std::string keys;
      for (NodeIndex match : found.matches) keys += (keys.empty() ? "" : ", ") + keyOf(tree, match);
      diagnostics.note("sqlxdeps: note: '" + name + "' names " + std::to_string(found.matches.size()) +
                       " objects, all of them taken as the start: " + keys);
    }
    starts.insert(found.matches.begin(), found.matches.end());
  }
  return {starts.begin(), starts.end()};
}

void writeReach(const Tree& tree, const Options& options, ContextSet contexts, Diagnostics& diagnostics,
                RecordWriter& writer) {
  const std::vector<NodeIndex> starts = startsOf(tree, options, diagnostics);
  const std::size_t depth = options.depth.value_or(kNoDepthLimit);
  const ImpactResult result = options.command == Command::impact
                                  ? impact(tree.graph, starts, maskOf(contexts), depth)
                                  : needs(tree.graph, starts, maskOf(contexts), depth);
  const std::string section = options.command == Command::impact ? "impact" : "needs";
  writer.begin({section});
  writer.section(section);
  const Record shape = {{"key", ""}, {"distance", 0}, {"path", Texts{}}, {"file", ""}};
  writer.records(shape, result.entries.size(), [&](std::size_t i, Record& record) {
    const ImpactEntry& entry = result.entries[i];
    const std::vector<NodeIndex> path = pathOf(result, entry);
    setText(record, 0, keyOf(tree, entry.node));
    setNumber(record, 1, entry.distance);
    setTexts(record, 2, path.size(), [&](std::size_t step) { return keyOf(tree, path[step]); });
    setText(record, 3, fileOf(tree, entry.node));
    return true;
  });
  writer.end();
}

// --- cycles, order, check-order, unused ---

std::string edgeText(const Tree& tree, EdgeIndex edge) {
  const GraphEdge& graphEdge = tree.graph.edges[edge];
  const std::string& from = keyOf(tree, graphEdge.from);
  const std::string& to = keyOf(tree, graphEdge.to);
  std::string text;
  text.reserve(from.size() + 4 + to.size());
  text.append(from).append(" -> ").append(to);
  return text;
}

// Made by moves: the cycle of a large tangle holds tens of thousands of edges, and a record made from an
// initializer list copies every text of its lists twice.
Record cycleRecord(const Tree& tree, const Cycle& cycle) {
  Texts objects(cycle.nodes.size());
  makeEach(tree, objects.size(), [&](std::size_t i) { objects[i] = keyOf(tree, cycle.nodes[i]); });
  Texts edges(cycle.edges.size());
  makeEach(tree, edges.size(), [&](std::size_t i) { edges[i] = edgeText(tree, cycle.edges[i]); });
  Record record;
  record.push_back({"size", cycle.nodes.size()});
  record.push_back({"objects", std::move(objects)});
  record.push_back({"edges", std::move(edges)});
  return record;
}

Finding cycleFinding(const Tree& tree, const Cycle& cycle) {
  const GraphEdge& edge = tree.graph.edges[cycle.edges.front()];
  const Edge* place = &placeOf(tree, cycle.edges.front());
  std::string members;
  for (NodeIndex node : cycle.nodes) members += (members.empty() ? "" : ", ") + keyOf(tree, node);
  return {"cycle",
          FindingLevel::warning,
          std::to_string(cycle.nodes.size()) + " objects refer to each other in a circle: " + members,
          fileOf(tree, edge.from),
          place->firstLine,
          place->firstColumn};
}

const std::vector<SarifRule>& rules() {
  static const std::vector<SarifRule> all = {
      {"cycle", "Objects that refer to each other in a circle cannot be deployed one after the other."},
      {"list-order", "A script refers to an object that the list files name later."},
      {"unused", "No other script in the tree refers to this object."},
  };
  return all;
}

void writeFindings(const std::vector<Finding>& findings, Sink& sink) {
  writeSarif(sqlxref::kVersion, rules(), findings, sink);
}

bool runCycles(const Tree& tree, ContextSet contexts, Output& output) {
  const std::vector<Cycle> found = cycles(tree.graph, maskOf(contexts));
  if (output.sarif()) {
    std::vector<Finding> findings;
    for (const Cycle& cycle : found) findings.push_back(cycleFinding(tree, cycle));
    writeFindings(findings, output.sink());
  } else {
    RecordWriter& writer = *output.records();
    writer.begin({"cycles"});
    writer.section("cycles");
    for (const Cycle& cycle : found) writer.record(cycleRecord(tree, cycle));
    writer.end();
  }
  return !found.empty();
}

bool runOrder(const Tree& tree, ContextSet contexts, Output& output) {
  const OrderResult result = deploymentOrder(tree.graph, maskOf(contexts));
  if (output.sarif()) {
    std::vector<Finding> findings;
    for (const Cycle& cycle : result.remainingCycles) findings.push_back(cycleFinding(tree, cycle));
    writeFindings(findings, output.sink());
    return !result.remainingCycles.empty();
  }
  RecordWriter& writer = *output.records();
  writer.begin({"order", "cycles"});
  writer.section("order");
  // The edges that gave way, by the node they leave, in their order: one pass, not one per node.
  std::vector<std::vector<EdgeIndex>> gaveWay(tree.graph.nodes.size());
  for (EdgeIndex edge : result.gaveWay) gaveWay[tree.graph.edges[edge].from].push_back(edge);
  const Record shape = {{"position", 0}, {"key", ""}, {"file", ""}, {"before", Texts{}}};
  writer.records(shape, result.order.size(), [&](std::size_t position, Record& record) {
    const NodeIndex node = result.order[position];
    const std::vector<EdgeIndex>& later = gaveWay[node];
    setNumber(record, 0, position + 1);
    setText(record, 1, keyOf(tree, node));
    setText(record, 2, fileOf(tree, node));
    setTexts(record, 3, later.size(),
             [&](std::size_t i) { return keyOf(tree, tree.graph.edges[later[i]].to); });
    return true;
  });
  writer.section("cycles");
  for (const Cycle& cycle : result.remainingCycles) writer.record(cycleRecord(tree, cycle));
  writer.end();
  return !result.remainingCycles.empty();
}

bool runCheckOrder(const Tree& tree, ContextSet contexts, Output& output) {
  const std::vector<OrderFinding> found = checkOrder(tree.graph, maskOf(contexts));
  if (output.sarif()) {
    std::vector<Finding> findings;
    for (const OrderFinding& finding : found) {
      const GraphEdge& edge = tree.graph.edges[finding.edge];
      const Edge* place = &placeOf(tree, finding.edge);
      findings.push_back({"list-order", FindingLevel::warning,
                          keyOf(tree, edge.from) + " (list position " +
                              std::to_string(finding.fromPosition + 1) + ") refers to " +
                              keyOf(tree, edge.to) + ", which the lists name later (position " +
                              std::to_string(finding.toPosition + 1) + ", " + fileOf(tree, edge.to) + ")",
                          fileOf(tree, edge.from), place->firstLine, place->firstColumn});
    }
    writeFindings(findings, output.sink());
    return !found.empty();
  }
  RecordWriter& writer = *output.records();
  writer.begin({"check-order"});
  writer.section("check-order");
  const Record shape = {{"from", ""},    {"from_file", ""},  {"from_position", 0}, {"to", ""},
                        {"to_file", ""}, {"to_position", 0}, {"line", 0},          {"column", 0}};
  writer.records(shape, found.size(), [&](std::size_t i, Record& record) {
    const OrderFinding& finding = found[i];
    const GraphEdge& edge = tree.graph.edges[finding.edge];
    const Edge& place = placeOf(tree, finding.edge);
    setText(record, 0, keyOf(tree, edge.from));
    setText(record, 1, fileOf(tree, edge.from));
    setNumber(record, 2, finding.fromPosition + 1);
    setText(record, 3, keyOf(tree, edge.to));
    setText(record, 4, fileOf(tree, edge.to));
    setNumber(record, 5, finding.toPosition + 1);
    setNumber(record, 6, place.firstLine);
    setNumber(record, 7, place.firstColumn);
    return true;
  });
  writer.end();
  return !found.empty();
}

std::vector<NodeIndex> rootsOf(const Graph& graph, const Options& options, Diagnostics& diagnostics) {
  std::vector<NodeIndex> roots;
  if (!options.rootsFile) return roots;
  const std::string content = platform::readWholeFile(*options.rootsFile);
  std::size_t lineNumber = 0;
  for (std::string_view line : catalogue::splitListLines(content)) {
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const NameLookup found = lookupName(graph, line);
    if (found.matches.empty()) {
      diagnostics.warn("sqlxdeps: warning: " + *options.rootsFile + ":" + std::to_string(lineNumber) + ": '" +
                       std::string(line) + "' names no catalogued object");
    }
    roots.insert(roots.end(), found.matches.begin(), found.matches.end());
  }
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

constexpr std::string_view kUnseenCallers =
    "Only references inside this tree are seen: applications, jobs, reports and other repositories that "
    "call these objects are not. Check before dropping anything.\n";

// Where each object's script first names the object (its CREATE, as a rule), for an annotation on an
// object that nothing refers to; the script's start when it never does.
std::vector<std::pair<std::size_t, std::size_t>> ownMentions(const Tree& tree) {
  std::vector<std::pair<std::size_t, std::size_t>> places(tree.analysis.objects.size(), {1, 1});
  for (const Edge& edge : tree.analysis.allEdges) {
    if (edge.from == edge.to) places[edge.from] = {edge.firstLine, edge.firstColumn};
  }
  return places;
}

bool runUnused(const Tree& tree, const Options& options, Diagnostics& diagnostics, Output& output) {
  // Mentions in every context, whatever --context selects: the tiers tell them apart.
  const Graph everyMention = graphOf(tree.analysis, tree.analysis.allEdges);
  const std::vector<ContextCounts> mentions = mentionsFromEdges(everyMention);
  const std::vector<UnusedEntry> found =
      unused(everyMention, mentions, rootsOf(everyMention, options, diagnostics));
  if (output.sarif()) {
    std::vector<Finding> findings;
    const auto places = ownMentions(tree);
    for (const UnusedEntry& entry : found) {
      const auto [line, column] = places[entry.node];
      findings.push_back({"unused", FindingLevel::note,
                          keyOf(tree, entry.node) + " is referred to by no other script in the tree (" +
                              std::string(tierName(entry.tier)) + ")",
                          fileOf(tree, entry.node), line, column});
    }
    writeFindings(findings, output.sink());
    return !found.empty();
  }
  RecordWriter& writer = *output.records();
  writer.begin({"unused"});
  writer.section("unused");
  for (const UnusedEntry& entry : found) {
    writer.record({{"key", keyOf(tree, entry.node)},
                   {"tier", tierName(entry.tier)},
                   {"file", fileOf(tree, entry.node)}});
  }
  writer.end();
  if (options.format == "text") output.sink().write(std::string("\n").append(kUnseenCallers));
  return !found.empty();
}

// Whether the findings that --fail-on names and this command did not compute are there.
bool otherFindings(const Tree& tree, const Options& options, ContextSet contexts, Diagnostics& diagnostics) {
  bool found = false;
  const auto report = [&](std::string_view what, std::size_t count) {
    if (count == 0) return;
    found = true;
    diagnostics.note("sqlxdeps: failing on " + std::string(what) + ": " + std::to_string(count) + " found");
  };
  const Command command = options.command;
  if (failsOn(options, "cycles") && command != Command::cycles && command != Command::order)
    report("cycles", cycles(tree.graph, maskOf(contexts)).size());
  if (failsOn(options, "order") && command != Command::checkOrder)
    report("order", checkOrder(tree.graph, maskOf(contexts)).size());
  if (failsOn(options, "unused") && command != Command::unused) {
    const Graph everyMention = graphOf(tree.analysis, tree.analysis.allEdges);
    report("unused", unused(everyMention, mentionsFromEdges(everyMention), {}).size());
  }
  if (failsOn(options, "ambiguous")) report("ambiguous references", tree.analysis.ambiguous);
  if (failsOn(options, "external")) report("external references", tree.analysis.external);
  if (failsOn(options, "warnings")) report("warnings", diagnostics.warnings());
  return found;
}

// Whether the command reads the edges of every context: unused, --fail-on unused, and any command not
// known here not to.
bool keepsAllEdges(const Options& options) {
  switch (options.command) {
    case Command::objects:
    case Command::refs:
    case Command::edges:
    case Command::impact:
    case Command::needs:
    case Command::order:
    case Command::cycles:
    case Command::checkOrder:
      return failsOn(options, "unused");
    default:
      return true;
  }
}

// Whether the command reads the graph of the selected contexts: objects, refs, edges and unused only for
// --fail-on cycles or order (the graph is a second copy of the edges, the largest thing these commands
// would hold).
bool needsGraph(const Options& options) {
  switch (options.command) {
    case Command::objects:
    case Command::refs:
    case Command::edges:
    case Command::unused:  // which reads a graph of its own, of every context
      return failsOn(options, "cycles") || failsOn(options, "order");
    default:
      return true;
  }
}

// Whether the command reads the first place of a graph edge's references: check-order's records, and
// the findings of cycles and order.
bool readsFirstPlaces(const Options& options) {
  const Command command = options.command;
  return command == Command::checkOrder ||
         ((command == Command::cycles || command == Command::order) && options.format == "sarif");
}

// Whether the command reads the scan's edges themselves, not only a graph of them: objects counts them,
// edges draws them (dot, mermaid: the formats without a record writer; its records are streamed).
bool readsEdges(const Options& options, const RecordWriter* writer) {
  return options.command == Command::objects || (options.command == Command::edges && writer == nullptr);
}

std::string_view ownFinding(Command command) {
  switch (command) {
    case Command::cycles:
    case Command::order:
      return "cycles";
    case Command::checkOrder:
      return "order";
    case Command::unused:
      return "unused";
    default:
      return {};
  }
}

// Each script's records rendered on the thread that scanned it, recordsOf(scanned, emit) emitting them
// (at most atMost(scanned) of them), and written in order as the scripts come in.
template <typename AtMost, typename RecordsOf>
void renderOnWorkers(ScanHooks& hooks, RecordWriter* writer, RecordRender render, AtMost atMost,
                     RecordsOf recordsOf) {
  hooks.onWorker = [render = std::move(render), atMost, recordsOf](std::size_t, std::string_view,
                                                                   ScannedScript& scanned) {
    std::string& rendered = scanned.rendered;
    const std::size_t records = atMost(scanned);
    recordsOf(scanned, [&](const Record& record) {
      render(record, rendered);
      // Room for the rest at about the first one's size: one allocation, not a doubling every few rows;
      // at most a megabyte, since a long first record (a long quoted name) is no measure of the others.
      constexpr std::size_t kMostReserved = std::size_t{1} << 20;
      if (++scanned.renderedRecords == 1)
        rendered.reserve(std::min(kMostReserved, rendered.size() * records + rendered.size() / 4));
    });
  };
  hooks.inOrder = [writer](const ScannedScript& scanned) {
    writer->run(scanned.rendered, scanned.renderedRecords);
  };
}

// What the scan does beyond summing the edges. refs and edges stream their records as the scripts come
// in, rendered where each script was scanned (refs' text table, aligned over all its rows, is made on the
// calling thread): their section is begun here. The other commands wait for the whole tree.
ScanHooks scanHooks(const Options& options, ContextSet contexts,
                    std::span<const catalogue::Name* const> objects, RecordWriter* writer) {
  ScanHooks hooks;
  const bool refs = options.command == Command::refs;
  const bool streamsEdges = options.command == Command::edges && writer != nullptr;
  hooks.keepAllEdges = keepsAllEdges(options);
  if (!refs) hooks.referenceTexts = ReferenceTexts::dropped;
  hooks.keepEdges = needsGraph(options) || readsEdges(options, writer);
  hooks.edgesOnWorker = streamsEdges;
  // edges draws its pictures in the order of first places; nothing else reads the kept edges' order.
  hooks.edgesByTarget = options.command != Command::edges && (needsGraph(options) || hooks.keepAllEdges);
  if (refs) {
    writer->begin({"refs"});
    writer->section("refs");
  }
  if (refs && options.format != "text") {
    renderOnWorkers(
        hooks, writer, writer->stream(ReferenceRecord(objects).shape(), {}),
        [](const ScannedScript& scanned) { return scanned.found.references.size(); },
        [contexts, objects](const ScannedScript& scanned, const auto& emit) {
          ReferenceRecord record(objects);
          for (const Reference& reference : scanned.found.references) {
            if (contexts.contains(reference.context)) emit(record.of(reference));
          }
        });
  } else if (refs) {
    hooks.inOrderReadsReferences = true;
    hooks.inOrder = [contexts, writer,
                     record = std::make_shared<ReferenceRecord>(objects)](const ScannedScript& scanned) {
      for (const Reference& reference : scanned.found.references) {
        if (contexts.contains(reference.context)) writer->record(record->of(reference));
      }
    };
  } else if (streamsEdges) {
    writer->begin({"edges"});
    writer->section("edges");
    renderOnWorkers(
        hooks, writer, writer->stream(edgeShape(), edgeWidths(objects)),
        [](const ScannedScript& scanned) { return scanned.edges.size(); },
        [objects](const ScannedScript& scanned, const auto& emit) {
          Record record = edgeShape();
          for (const Edge& edge : scanned.edges) {
            if (fillEdge(objects, edge, record)) emit(record);
          }
        });
  }
  return hooks;
}

// The graph of the selected contexts, made while the tree is scanned.
struct GraphParts {
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;
  // For the first places: the edge of the analysis behind each graph edge, as long as the edges come in
  // the graph's order, (from, to) ascending (see firstReferences).
  std::vector<std::size_t> firstOf;
  std::size_t taken = 0;  // the scan's edges taken so far, self-edges included
  bool inPairOrder = true;
};

void notePlaces(std::span<const Edge> edges, GraphParts& parts) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].from == edges[i].to) continue;
    if (!parts.firstOf.empty()) {
      const GraphEdge& last = parts.edges[parts.firstOf.size() - 1];
      parts.inPairOrder =
          parts.inPairOrder && std::pair{last.from, last.to} < std::pair{edges[i].from, edges[i].to};
    }
    parts.firstOf.push_back(parts.taken + i);
  }
  parts.taken += edges.size();
}

// Its nodes are made while the first scripts are scanned, and its edges (and the first places they
// point at) as each script is taken, a source's after the one before's, sorted by target where they were
// made: after the scan only its arrays are left to lay out. The scan's edges go into the analysis only
// for what reads them there.
void graphWhileScanning(const Options& options, const RecordWriter* writer,
                        std::span<const catalogue::Name* const> objects, ScanHooks& hooks,
                        GraphParts& parts) {
  hooks.meanwhile = [objects, &parts] { parts.nodes = graphNodes(objects); };
  hooks.inOrder = [streamed = std::move(hooks.inOrder), &parts,
                   places = readsFirstPlaces(options)](const ScannedScript& scanned) {
    if (streamed) streamed(scanned);
    appendGraphEdges(scanned.edges, parts.edges);
    if (places) notePlaces(scanned.edges, parts);
  };
  hooks.edgesIntoAnalysis = readsFirstPlaces(options) || readsEdges(options, writer);
}

}  // namespace

ContextSet selectedContexts(const Options& options) {
  if (options.contexts.empty()) {
    if (options.command == Command::refs) return ContextSet::all();
    return ContextSet{}.with(Context::code).with(Context::dynamic);
  }
  ContextSet set;
  for (const std::string& name : options.contexts) {
    if (name == "all") return ContextSet::all();
    for (Context context : {Context::code, Context::comment, Context::string, Context::dynamic}) {
      if (name == contextName(context)) set = set.with(context);
    }
  }
  return set;
}

int runCommand(const Options& options, Sink& out) {
  if (options.command == Command::diff) return runDiff(options, out);
  if (options.command == Command::html) return runHtml(options, out);
  const ContextSet contexts = selectedContexts(options);
  Diagnostics diagnostics;
  // Streamed output comes in a piece per script: gathered, the system is asked to write far fewer times.
  GatheringSink gathered(out);
  Output output(options, gathered);
  Tree tree;
  tree.jobs = options.jobs;
  RecordWriter* writer = output.records();

  tree.analysis = readLists(options.root, options.list, diagnostics);
  ScanHooks hooks = scanHooks(options, contexts, tree.analysis.objects, writer);
  GraphParts graphParts;
  if (needsGraph(options)) graphWhileScanning(options, writer, tree.analysis.objects, hooks, graphParts);
  scanTree(tree.analysis, contexts, options.jobs, diagnostics, hooks);
  if (needsGraph(options)) tree.graph = buildGraph(std::move(graphParts.nodes), std::move(graphParts.edges));
  if (readsFirstPlaces(options)) {
    const bool noted = needsGraph(options) && graphParts.inPairOrder;
    tree.firstOf = noted ? std::move(graphParts.firstOf) : firstReferences(tree.analysis.edges);
  }

  bool found = false;
  switch (options.command) {
    case Command::objects:
      writeObjects(tree, contexts, *writer);
      break;
    case Command::refs:
      writer->end();
      break;
    case Command::edges:
      if (options.format == "dot") {
        writeDot(drawing(tree), gathered);
      } else if (options.format == "mermaid") {
        writeMermaid(drawing(tree), gathered);
      } else {
        writer->end();
      }
      break;
    case Command::impact:
    case Command::needs:
      writeReach(tree, options, contexts, diagnostics, *writer);
      break;
    case Command::order:
      found = runOrder(tree, contexts, output);
      break;
    case Command::cycles:
      found = runCycles(tree, contexts, output);
      break;
    case Command::checkOrder:
      found = runCheckOrder(tree, contexts, output);
      break;
    case Command::unused:
      found = runUnused(tree, options, diagnostics, output);
      break;
    case Command::diff:
    case Command::html:
      break;  // run above, on analyses of their own
  }
  const std::string_view own = ownFinding(options.command);
  bool fails = !own.empty() && found && failsOn(options, own);
  fails = otherFindings(tree, options, contexts, diagnostics) || fails;
  gathered.flush();
  diagnostics.note(summaryLine(tree.analysis, diagnostics));
  return fails ? 1 : 0;
}

}  // namespace deps
