// Finding the objects a command-line name means. Names are compared under Unicode simple case folding,
// the folding the catalogue's own search uses; this is the one file of the graph that reads characters.
// When nothing matches, the nearest names by Levenshtein distance over folded characters are offered,
// ties by key, so the suggestion is the same on every run.
#include <algorithm>
#include <tuple>

#include "deps/graph/graph.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace deps {
namespace {

// A byte that begins no character stays apart from every character (above U+10FFFF).
constexpr char32_t kMalformedBase = 0x110000;

void appendFolded(std::u32string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (const auto decoded = text::tryDecodeForward(text, at)) {
      out.push_back(text::simpleFold(decoded->codePoint));
      at += decoded->length;
    } else {
      out.push_back(kMalformedBase + static_cast<unsigned char>(text[at]));
      ++at;
    }
  }
}

std::u32string folded(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  appendFolded(out, text);
  return out;
}

// The forms under which a node may be named, folded: key, name, database.name, dbo.name,
// database.dbo.name.
std::array<std::u32string, 5> namings(const GraphNode& node) {
  const std::u32string name = folded(node.objectName);
  const std::u32string database = folded(node.database);
  return {folded(node.key), name, database + U"." + name, U"dbo." + name, database + U".dbo." + name};
}

std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

NameLookup lookupName(const Graph& graph, std::string_view name, std::size_t closestCount) {
  const std::u32string wanted = folded(name);
  NameLookup lookup;
  // Every form ends with the node's folded name (a key with its name too): only a node whose name ends
  // the wanted text has its forms made.
  std::u32string objectName;
  for (NodeIndex node = 0; node < graph.nodes.size(); ++node) {
    objectName.clear();
    appendFolded(objectName, graph.nodes[node].objectName);
    if (!wanted.ends_with(objectName)) continue;
    const auto forms = namings(graph.nodes[node]);
    if (std::find(forms.begin(), forms.end(), wanted) != forms.end()) lookup.matches.push_back(node);
  }
  const auto byKey = [&](NodeIndex a, NodeIndex b) { return graph.keyRank[a] < graph.keyRank[b]; };
  std::sort(lookup.matches.begin(), lookup.matches.end(), byKey);
  if (!lookup.matches.empty()) return lookup;

  // Only a name that matches nothing pays for the distances to every node.
  std::vector<std::pair<std::size_t, NodeIndex>> nearness;  // (distance, key rank)
  std::vector<NodeIndex> nodeAtRank(graph.nodes.size());
  // A key is near another key; anything else is near a name or database.name.
  const bool asKey = name.find('~') != std::string_view::npos;
  for (NodeIndex node = 0; node < graph.nodes.size(); ++node) {
    nodeAtRank[graph.keyRank[node]] = node;
    const auto forms = namings(graph.nodes[node]);
    const std::size_t distance =
        asKey ? editDistance(wanted, forms[0])
              : std::min(editDistance(wanted, forms[1]), editDistance(wanted, forms[2]));
    nearness.emplace_back(distance, graph.keyRank[node]);
  }
  const std::size_t count = std::min(closestCount, nearness.size());
  std::partial_sort(nearness.begin(), nearness.begin() + std::ptrdiff_t(count), nearness.end());
  for (std::size_t i = 0; i < count; ++i) lookup.closest.push_back(nodeAtRank[nearness[i].second]);
  return lookup;
}

}  // namespace deps
