/*
 * Maps type and context names to shapes and lines by matching text, with a default for a name that
 * matches nothing, and arranges a graph for drawing. The grouping and the search for undeclared
 * keys each walk the graph in order and collect their results in a vector, with a map or set used
 * only for lookup. Those lookups hold views into the graph's own strings, so the graph must stay
 * unchanged during a call.
 */
#include "deps/output/graph_shapes.h"

#include <algorithm>
#include <map>
#include <set>

namespace deps {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

}  // namespace

ObjectShape objectShape(std::string_view type) {
  const std::string lower = lowerAscii(type);
  const auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  // The order matters: UserDefinedTableType is a type, UserDefinedFunction a function.
  if (has("type")) return ObjectShape::type;
  if (has("function")) return ObjectShape::function;
  if (has("procedure")) return ObjectShape::procedure;
  if (has("trigger")) return ObjectShape::trigger;
  if (has("view")) return ObjectShape::view;
  if (has("table")) return ObjectShape::table;
  if (has("schema")) return ObjectShape::schema;
  if (has("role") || has("user")) return ObjectShape::principal;
  return ObjectShape::other;
}

EdgeLine edgeLine(std::string_view context) {
  if (context == "dynamic") return EdgeLine::dynamic;
  if (context == "string") return EdgeLine::string;
  if (context == "comment") return EdgeLine::comment;
  return EdgeLine::code;
}

std::vector<NodeGroup> groupByDatabase(const DrawnGraph& graph) {
  std::vector<NodeGroup> groups;
  std::map<std::string_view, std::size_t> groupOf;
  NodeGroup loose;
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    const std::string& database = graph.nodes[i].database;
    if (database.empty()) {
      loose.nodes.push_back(i);
      continue;
    }
    // groups.size() is the index the new group gets from the push_back right after, so the two
    // must stay together.
    const auto [at, added] = groupOf.try_emplace(database, groups.size());
    if (added) groups.push_back({database, {}});
    groups[at->second].nodes.push_back(i);
  }
  if (!loose.nodes.empty()) groups.push_back(std::move(loose));
  return groups;
}

std::vector<std::string> undeclaredKeys(const DrawnGraph& graph) {
  std::set<std::string_view> known;
  for (const DrawnNode& node : graph.nodes) known.insert(node.key);
  std::vector<std::string> keys;
  for (const DrawnEdge& edge : graph.edges) {
    for (const std::string* key : {&edge.from, &edge.to}) {
      // insert both tests and remembers the key, so one named by several edges is returned once.
      if (known.insert(*key).second) keys.push_back(*key);
    }
  }
  return keys;
}

}  // namespace deps
