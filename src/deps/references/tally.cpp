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
  std::size_t targets = 0;
  for (const Reference& reference : references) targets += reference.to.size();
  if (targets == 0) return;
  // Each target's edge by an open-addressing table of the script's own size: the references come in
  // order, so a pair's edge is made at its first reference and the edges stand in output order as made.
  std::size_t size = 16;
  while (size < 2 * targets) size *= 2;
  struct Slot {
    std::uint32_t to = 0;  // the target + 1; 0 for an empty slot
    std::uint32_t edge = 0;
  };
  std::vector<Slot> slots(size);
  for (const Reference& reference : references) {
    if (!contexts.contains(reference.context)) continue;
    for (const std::size_t to : reference.to) {
      // A mention of the script's own object, whatever else its name fits (a role and a schema of one
      // name), is no dependency on those others: it would close a cycle that is not there.
      if (reference.self && to != reference.from) continue;
      const auto key = static_cast<std::uint32_t>(to + 1);
      std::size_t at = (key * 0x9E3779B1U) & (size - 1);
      while (slots[at].to != 0 && slots[at].to != key) at = (at + 1) & (size - 1);
      if (slots[at].to == 0) {
        slots[at] = {key, static_cast<std::uint32_t>(edges.size())};
        edges.push_back({static_cast<std::uint32_t>(reference.from),
                         static_cast<std::uint32_t>(to),
                         {},
                         reference.line,
                         reference.column});
      }
      ++edges[slots[at].edge].counts[static_cast<std::size_t>(reference.context)];
    }
  }
}

}  // namespace deps
