#include <algorithm>

#include "deps/references/references.h"

namespace deps {

std::string_view contextName(Context context) {
  switch (context) {
    case Context::code:
      return "code";
    case Context::comment:
      return "comment";
    case Context::string:
      return "string";
    case Context::dynamic:
      return "dynamic";
  }
  return "code";
}

std::string_view resolutionName(Resolution resolution) {
  switch (resolution) {
    case Resolution::qualified:
      return "qualified";
    case Resolution::external:
      return "external";
    case Resolution::sameDatabase:
      return "same-database";
    case Resolution::crossDatabase:
      return "cross-database";
    case Resolution::ambiguous:
      return "ambiguous";
    case Resolution::unresolved:
      return "unresolved";
  }
  return "unresolved";
}

void appendScriptEdges(std::span<const Reference> references, ContextSet contexts, std::vector<Edge>& edges) {
  // Each (target, reference) hit, sorted by target and then by reference, gives the pairs with their
  // first reference; sorting the pairs by that reference gives their output order.
  struct Hit {
    std::uint32_t to;
    std::uint32_t reference;
  };
  std::vector<Hit> hits;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const Reference& reference = references[i];
    if (!contexts.contains(reference.context)) continue;
    for (const std::size_t to : reference.to) {
      // A mention of the script's own object, whatever else its name fits (a role and a schema of one
      // name), is no dependency on those others: it would close a cycle that is not there.
      if (reference.self && to != reference.from) continue;
      hits.push_back({static_cast<std::uint32_t>(to), static_cast<std::uint32_t>(i)});
    }
  }
  if (hits.empty()) return;
  std::ranges::sort(hits, [](const Hit& a, const Hit& b) {
    return a.to != b.to ? a.to < b.to : a.reference < b.reference;
  });
  const std::size_t start = edges.size();
  std::vector<std::uint32_t> firstOf;  // per new edge, its first reference
  for (const Hit& hit : hits) {
    if (edges.size() == start || edges.back().to != hit.to) {
      const Reference& first = references[hit.reference];
      edges.push_back({static_cast<std::uint32_t>(first.from), hit.to, {}, first.line, first.column});
      firstOf.push_back(hit.reference);
    }
    ++edges.back().counts[static_cast<std::size_t>(references[hit.reference].context)];
  }
  std::vector<std::uint32_t> order(firstOf.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) {
    return firstOf[a] != firstOf[b] ? firstOf[a] < firstOf[b] : a < b;
  });
  std::vector<Edge> sorted;
  sorted.reserve(order.size());
  for (const std::uint32_t i : order) sorted.push_back(edges[start + i]);
  std::ranges::copy(sorted, edges.begin() + static_cast<std::ptrdiff_t>(start));
}

}  // namespace deps
