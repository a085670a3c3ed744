// sqlxdeps' HTML page: one self-contained file (styles, script and data inline) that draws the dependency
// graph and answers searches offline, opened straight from disk.
//
// The data travels as JSON inside <script type="application/json" id="data">, every string escaped so that
// nothing in it can end the element. Its schema (arrays of positional fields, to stay small):
//
//   {"version": 1, "title": "...",
//    "databases": ["Sales", ...], "types": ["Table", ...],   tables that objects index into
//    "contexts": ["code", "dynamic", "string", "comment"],   the context codes 0..3
//    "tiers": ["unreferenced", "comment-only", "string-only", "dynamic-only"],
//    "objects": [[database, type, "name", "key", "file", listPosition], ...],
//    "edges": [from, to, code, dynamic, string, comment, ...],   six numbers per edge, flat
//    "evidence": [[line, column, context, "line text", start, length, ...], ...],   one array per edge
//    "cycles": [[[object, ...], [from, to, ...]], ...],   the objects of a group and its edges inside
//    "unused": [object, tier, ...],   two numbers per unused object, flat
//    "chosen": [context, ...],   the contexts whose edges count when the page opens
//    "limits": {"referencesPerEdge": N, "lineChars": N, "evidenceBytes": N, "budgetReached": false}}
//
// Objects, edges and references are numbered by their index in these arrays. Columns and the mention's
// start and length count Unicode characters; start is 0-based within the line text as kept, which is cut
// to a window around the mention, with "…" where it was cut. The impact of
// an object (its transitive dependents) is computed in the page over the edges of the chosen contexts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace deps {

// The contexts a reference can stand in, in the order of the counts of PageEdge.
enum class PageContext : std::uint8_t { code, dynamic, string, comment };

// Why an object counts as unused: no mention at all, or mentions only in comments, strings or dynamic SQL.
enum class PageTier : std::uint8_t { unreferenced, commentOnly, stringOnly, dynamicOnly };

struct PageObject {
  std::string database;
  std::string type;
  std::string name;
  std::string key;   // database~type~name, as the catalogue writes it
  std::string file;  // the script's path as the report prints it
  std::size_t listPosition = 0;
};

// One place where an edge's source mentions its target.
struct PageReference {
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in Unicode characters of the decoded line
  PageContext context = PageContext::code;
  std::string lineText;           // the whole line, without its line end
  std::size_t mentionStart = 0;   // in Unicode characters of lineText, 0-based
  std::size_t mentionLength = 0;  // in Unicode characters
};

// All references from one object to another, counted per context; from and to index PageData::objects.
struct PageEdge {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t counts[4] = {};             // by PageContext
  std::vector<PageReference> references;  // in file order; the page keeps only the first few
};

struct PageEdgeEnds {
  std::size_t from = 0;
  std::size_t to = 0;
};

// A strongly connected group, as the cycles command gives it.
struct PageCycle {
  std::vector<std::size_t> objects;
  std::vector<PageEdgeEnds> edges;  // the edges between members of the group
};

struct PageUnused {
  std::size_t object = 0;
  PageTier tier = PageTier::unreferenced;
};

// How much evidence the page carries: the first references of each edge, each line cut to a window around
// the mention, and a budget for all evidence together, handed out one round of references at a time (every
// edge's first reference, then every edge's second, ...) so that a large graph keeps some for every edge.
struct PageLimits {
  std::size_t referencesPerEdge = 3;
  std::size_t lineChars = 160;
  std::size_t evidenceBytes = 6'000'000;
};

struct PageData {
  std::string title;  // shown in the page's heading, e.g. the root directory
  std::vector<PageObject> objects;
  std::vector<PageEdge> edges;
  std::vector<PageCycle> cycles;
  std::vector<PageUnused> unused;
  std::vector<PageContext> chosen = {PageContext::code,
                                     PageContext::dynamic};  // the contexts ticked at first
  PageLimits limits;
};

// The reference at the 1-based column of line (its text without the line end), its line cut to what the
// page shows of it: the window of lineChars characters around the mention and one character beyond each
// cut end, so that the page still marks the cut. Keeps evidence small while scripts stream in.
PageReference pageReference(std::string_view line, std::size_t lineNumber, std::size_t column,
                            PageContext context, std::size_t mentionLength, std::size_t lineChars);

// The whole HTML file for data, whose object indexes must all be below objects.size(). Raises nothing;
// malformed UTF-8 in any text becomes U+FFFD.
std::string htmlPage(const PageData& data);

}  // namespace deps
