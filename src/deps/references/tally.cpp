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

ReferenceTally::ReferenceTally(std::size_t objectCount, ContextSet contexts)
    : contexts_(contexts), counts_(objectCount), edgeTo_(objectCount, kNoEdge) {}

void ReferenceTally::add(std::span<const Reference> references) {
  for (const Reference& reference : references) {
    if (!contexts_.contains(reference.context)) continue;
    ++counts_[reference.from].referencesOut;
    for (const std::size_t to : reference.to) {
      ++counts_[to].referencesIn;
      // A script's mention of its own object, whatever else its name fits (a role and a schema of one
      // name), is no dependency on those others: it would close a cycle that is not there.
      if (reference.self && to != reference.from) continue;
      // edgeTo_[to] is the latest edge into to; it is this pair's edge when it comes from the same
      // script, since a script's references all arrive before the next script's.
      std::size_t& at = edgeTo_[to];
      if (at == kNoEdge || edges_[at].from != reference.from) {
        at = edges_.size();
        edges_.push_back({static_cast<std::uint32_t>(reference.from),
                          static_cast<std::uint32_t>(to),
                          {},
                          reference.line,
                          reference.column});
      }
      ++edges_[at].counts[static_cast<std::size_t>(reference.context)];
    }
  }
}

}  // namespace deps
