// What the two drawings share (not part of this folder's interface): the kinds of object and of edge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "deps/output/graph_writers.h"

namespace deps {

enum class ObjectShape { table, view, procedure, function, trigger, schema, type, principal, other };

// The shape for a catalogue type name (Table, View, StoredProcedure, UserDefinedFunction, ...), read
// in any letter case.
ObjectShape objectShape(std::string_view type);

enum class EdgeLine { code, dynamic, string, comment };

// The line for a context name; an unknown one is drawn as code.
EdgeLine edgeLine(std::string_view context);

// The databases of graph's nodes in order of first appearance, each with its nodes' indexes; nodes
// without a database come last under an empty name.
struct NodeGroup {
  std::string database;
  std::vector<std::size_t> nodes;
};
std::vector<NodeGroup> groupByDatabase(const DrawnGraph& graph);

// The keys that graph's edges name and its nodes do not, in order of first appearance.
std::vector<std::string> undeclaredKeys(const DrawnGraph& graph);

}  // namespace deps
