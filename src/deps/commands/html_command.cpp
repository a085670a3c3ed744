// The page is filled from the same analysis as every other command: objects in catalogue order, the
// edges of every context (the page lets its reader choose which count), cycles over the chosen contexts
// and the unused tiers over all mentions, as the cycles and unused commands give them. Evidence needs
// the scripts' lines, which exist only while each script streams through; so the first few references
// of each edge are kept as they come, each line already cut to what the page will show, and memory stays
// bounded by edges x references per edge x the line window.
#include "deps/commands/html_command.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "deps/commands/analysis.h"
#include "deps/graph/graph.h"
#include "deps/html/html_page.h"
#include "deps/html/script_json.h"

namespace deps {
namespace {

ContextSet contextsOf(const Options& options) {
  if (options.contexts.empty()) return ContextSet{}.with(Context::code).with(Context::dynamic);
  ContextSet set;
  for (const std::string& name : options.contexts) {
    if (name == "all") return ContextSet::all();
    for (Context context : {Context::code, Context::comment, Context::string, Context::dynamic}) {
      if (name == contextName(context)) set = set.with(context);
    }
  }
  return set;
}

PageContext pageContext(Context context) {
  switch (context) {
    case Context::code:
      return PageContext::code;
    case Context::dynamic:
      return PageContext::dynamic;
    case Context::string:
      return PageContext::string;
    case Context::comment:
      return PageContext::comment;
  }
  return PageContext::code;
}

PageTier pageTier(UnusedTier tier) {
  switch (tier) {
    case UnusedTier::unreferenced:
      return PageTier::unreferenced;
    case UnusedTier::commentOnly:
      return PageTier::commentOnly;
    case UnusedTier::stringOnly:
      return PageTier::stringOnly;
    case UnusedTier::dynamicOnly:
      return PageTier::dynamicOnly;
  }
  return PageTier::unreferenced;
}

// The lines of one script text, as the lexer numbers them (LF, CR LF or a lone CR ends one; a UTF-8
// byte order mark before the first is no character of it). Indexed on the first question, since most
// scripts' references add nothing once their edges hold enough evidence.
class ScriptLines {
 public:
  explicit ScriptLines(std::string_view text) : text_(text) {}

  std::string_view line(std::size_t number) {
    if (starts_.empty()) index();
    if (number == 0 || number > starts_.size()) return {};
    const std::size_t start = starts_[number - 1];
    const std::size_t end = text_.find_first_of("\r\n", start);
    return text_.substr(start, (end == std::string_view::npos ? text_.size() : end) - start);
  }

 private:
  void index() {
    starts_.push_back(text_.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    for (std::size_t at = text_.find_first_of("\r\n"); at != std::string_view::npos;
         at = text_.find_first_of("\r\n", at)) {
      at += text_.compare(at, 2, "\r\n") == 0 ? 2 : 1;
      starts_.push_back(at);
    }
  }

  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// The first references of each (from, to) pair, in file order, as the page shows them.
class EvidenceKeeper {
 public:
  explicit EvidenceKeeper(const PageLimits& limits) : limits_(limits) {}

  void add(const std::vector<Reference>& references, std::string_view text) {
    ScriptLines lines(text);
    for (const Reference& reference : references) {
      for (const std::size_t to : reference.to) {
        if (to == reference.from) continue;
        std::vector<PageReference>& kept = kept_[pairKey(reference.from, to)];
        if (kept.size() >= limits_.referencesPerEdge) continue;
        kept.push_back(pageReference(lines.line(reference.line), reference.line, reference.column,
                                     pageContext(reference.context), countCharacters(reference.text),
                                     limits_.lineChars));
      }
    }
  }

  std::vector<PageReference> take(std::size_t from, std::size_t to) {
    const auto found = kept_.find(pairKey(from, to));
    return found == kept_.end() ? std::vector<PageReference>{} : std::move(found->second);
  }

 private:
  static std::uint64_t pairKey(std::size_t from, std::size_t to) {
    return (static_cast<std::uint64_t>(from) << 32) | static_cast<std::uint32_t>(to);
  }

  PageLimits limits_;
  std::unordered_map<std::uint64_t, std::vector<PageReference>> kept_;
};

Graph graphOf(const Analysis& analysis, const std::vector<Edge>& edges) {
  std::vector<GraphNode> nodes;
  nodes.reserve(analysis.objects.size());
  for (const catalogue::Name* name : analysis.objects)
    nodes.push_back({name->key(), name->database(), name->objectType(), name->objectName()});
  std::vector<GraphEdge> graphEdges;
  graphEdges.reserve(edges.size());
  for (const Edge& edge : edges) {
    GraphEdge graphEdge{static_cast<NodeIndex>(edge.from), static_cast<NodeIndex>(edge.to), {}};
    graphEdge.counts.byContext = edge.counts;
    graphEdges.push_back(graphEdge);
  }
  return buildGraph(std::move(nodes), std::move(graphEdges));
}

std::vector<PageObject> pageObjects(const Analysis& analysis) {
  std::vector<PageObject> objects;
  objects.reserve(analysis.objects.size());
  for (const catalogue::Name* name : analysis.objects) {
    objects.push_back({name->database(), name->objectType(), name->objectName(), name->key(), name->path(),
                       objects.size() + 1});
  }
  return objects;
}

std::vector<PageEdge> pageEdges(const Analysis& analysis, EvidenceKeeper& evidence) {
  std::vector<PageEdge> edges;
  edges.reserve(analysis.allEdges.size());
  for (const Edge& edge : analysis.allEdges) {
    if (edge.from == edge.to) continue;
    PageEdge& page = edges.emplace_back();
    page.from = edge.from;
    page.to = edge.to;
    for (std::size_t c = 0; c < kContextCount; ++c)
      page.counts[static_cast<std::size_t>(pageContext(static_cast<Context>(c)))] = edge.counts[c];
    page.references = evidence.take(edge.from, edge.to);
  }
  return edges;
}

std::vector<PageCycle> pageCycles(const Graph& graph, const std::vector<Cycle>& found) {
  std::vector<PageCycle> cycles;
  for (const Cycle& cycle : found) {
    PageCycle& page = cycles.emplace_back();
    page.objects.assign(cycle.nodes.begin(), cycle.nodes.end());
    for (const EdgeIndex edge : cycle.edges)
      page.edges.push_back({graph.edges[edge].from, graph.edges[edge].to});
  }
  return cycles;
}

std::vector<PageUnused> pageUnused(const std::vector<UnusedEntry>& found) {
  std::vector<PageUnused> unused;
  unused.reserve(found.size());
  for (const UnusedEntry& entry : found) unused.push_back({entry.node, pageTier(entry.tier)});
  return unused;
}

std::vector<PageContext> chosenOf(ContextSet contexts) {
  std::vector<PageContext> chosen;
  for (Context context : {Context::code, Context::dynamic, Context::string, Context::comment}) {
    if (contexts.contains(context)) chosen.push_back(pageContext(context));
  }
  return chosen;
}

bool failsOn(const Options& options, std::string_view finding) {
  return std::find(options.failOn.begin(), options.failOn.end(), finding) != options.failOn.end();
}

// The findings --fail-on names, each noted with its count as the other commands note them.
bool failingFindings(const Options& options, ContextSet contexts, const Analysis& analysis,
                     const Graph& selected, std::size_t cycles, std::size_t unused,
                     Diagnostics& diagnostics) {
  bool found = false;
  const auto report = [&](std::string_view finding, std::string_view what, auto count) {
    if (!failsOn(options, finding) || count() == 0) return;
    found = true;
    diagnostics.note("sqlxdeps: failing on " + std::string(what) + ": " + std::to_string(count()) + " found");
  };
  report("cycles", "cycles", [&] { return cycles; });
  report("order", "order", [&] { return checkOrder(selected, contexts.bits).size(); });
  report("unused", "unused", [&] { return unused; });
  report("ambiguous", "ambiguous references", [&] { return analysis.ambiguous; });
  report("external", "external references", [&] { return analysis.external; });
  report("warnings", "warnings", [&] { return diagnostics.warnings(); });
  return found;
}

}  // namespace

int runHtml(const Options& options, Sink& out) {
  const ContextSet contexts = contextsOf(options);
  Diagnostics diagnostics;
  PageData page;
  EvidenceKeeper evidence(page.limits);
  const Analysis analysis = analyseTree(options.root, options.list, contexts, options.jobs, diagnostics,
                                        [&](const Analysis&, const std::vector<Reference>& references,
                                            std::string_view text) { evidence.add(references, text); });

  const Graph selected = graphOf(analysis, analysis.edges);
  const std::vector<Cycle> cycles = deps::cycles(selected, contexts.bits);
  // Mentions in every context, whatever --context selects: the tiers tell them apart.
  const Graph everyMention = graphOf(analysis, analysis.allEdges);
  const std::vector<UnusedEntry> unused = deps::unused(everyMention, mentionsFromEdges(everyMention), {});

  page.title = options.root;
  page.objects = pageObjects(analysis);
  page.edges = pageEdges(analysis, evidence);
  page.cycles = pageCycles(selected, cycles);
  page.unused = pageUnused(unused);
  page.chosen = chosenOf(contexts);
  out.write(htmlPage(page));

  const bool fails =
      failingFindings(options, contexts, analysis, selected, cycles.size(), unused.size(), diagnostics);
  diagnostics.note(summaryLine(analysis, diagnostics));
  return fails ? 1 : 0;
}

}  // namespace deps
