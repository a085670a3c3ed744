// The page is filled from the same analysis as every other command: objects in catalogue order, the
// edges of every context (the page lets its reader choose which count), cycles over the chosen contexts
// and the unused tiers over all mentions, as the cycles and unused commands give them. Evidence needs
// the scripts' lines, which exist only while each script streams through; so the first few references
// of each edge are kept as they come, each line already cut to what the page will show, and memory stays
// bounded by edges x references per edge x the line window.
#include "deps/commands/html_command.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "deps/commands/analysis.h"
#include "deps/commands/commands.h"
#include "deps/graph/graph.h"
#include "deps/html/html_page.h"
#include "deps/html/script_json.h"

namespace deps {
namespace {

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
// byte order mark before the first is no character of it), asked for in ascending order, as references
// come: the text is read only as far as the last line asked for.
class ScriptLines {
 public:
  explicit ScriptLines(std::string_view text)
      : text_(text), start_(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

  std::string_view line(std::size_t number) {
    while (number_ < number && start_ < text_.size()) {
      start_ = lineEnd(start_);
      start_ += text_.compare(start_, 2, "\r\n") == 0 ? 2 : 1;
      ++number_;
    }
    if (number_ != number) return {};
    return text_.substr(start_, lineEnd(start_) - start_);
  }

 private:
  std::size_t lineEnd(std::size_t at) const {
    while (at < text_.size() && text_[at] != '\n' && text_[at] != '\r') ++at;
    return at;
  }

  std::string_view text_;
  std::size_t number_ = 1;
  std::size_t start_;
};

// The first references of each (from, to) pair, in file order, as the page shows them. All references
// from one object come from its own script, so each script's pairs are complete once it has passed.
// The page hands its evidence budget out to every pair's first reference, in the order pairs first
// appear, before any second one; so once the first references seen so far need more than the budget,
// nothing that comes later can be shown, and nothing more is kept.
class EvidenceKeeper {
 public:
  EvidenceKeeper(const PageLimits& limits, std::size_t objects)
      : limits_(limits), slotOf_(objects, kNone), kept_(objects) {}

  void add(const std::vector<Reference>& references, std::string_view text) {
    if (references.empty()) return;
    ScriptLines lines(text);
    std::vector<KeptPair>& pairs = kept_[references.front().from];
    for (const Reference& reference : references) {
      for (const std::size_t to : reference.to) {
        if (to == reference.from || firstBytes_ > limits_.evidenceBytes) continue;
        if (slotOf_[to] == kNone) {
          slotOf_[to] = pairs.size();
          pairs.push_back({to, {}});
        }
        std::vector<PageReference>& kept = pairs[slotOf_[to]].references;
        if (kept.size() >= limits_.referencesPerEdge) continue;
        kept.push_back(pageReference(lines.line(reference.line), reference.line, reference.column,
                                     pageContext(reference.context), countCharacters(reference.text),
                                     limits_.lineChars));
        if (kept.size() == 1) firstBytes_ += leastRecordBytes(kept.front());
      }
    }
    for (const KeptPair& pair : pairs) slotOf_[pair.to] = kNone;
  }

  std::vector<PageReference> take(std::size_t from, std::size_t to) {
    for (KeptPair& pair : kept_[from]) {
      if (pair.to == to) return std::move(pair.references);
    }
    return {};
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;

  // The fewest bytes the page's record of reference takes, its separator included: the line as shown
  // loses at most the one character kept beyond each cut, which a three-byte ellipsis replaces, and
  // gains its quotes; the five numbers take a digit each, with their commas.
  static std::size_t leastRecordBytes(const PageReference& reference) {
    return reference.lineText.size() + 11;
  }
  struct KeptPair {
    std::size_t to;
    std::vector<PageReference> references;
  };

  PageLimits limits_;
  std::size_t firstBytes_ = 0;               // at least what the first references kept take on the page
  std::vector<std::size_t> slotOf_;          // per target, its place in the current script's pairs
  std::vector<std::vector<KeptPair>> kept_;  // per source object
};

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
  const ContextSet contexts = selectedContexts(options);
  Diagnostics diagnostics;
  PageData page;
  Analysis analysis = readLists(options.root, options.list, diagnostics);
  EvidenceKeeper evidence(page.limits, analysis.objects.size());
  ScanHooks hooks;
  // The evidence keeps line texts, taken in output order on this thread.
  hooks.onWorker = [](std::size_t, std::string_view text, ScannedScript& scanned) { scanned.text = text; };
  hooks.inOrder = [&](const ScannedScript& scanned) { evidence.add(scanned.found.references, scanned.text); };
  hooks.inOrderReadsReferences = true;
  scanTree(analysis, contexts, options.jobs, diagnostics, hooks);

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
