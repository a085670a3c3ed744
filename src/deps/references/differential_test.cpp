// sqlxdeps against sqlxref's search: on texts without quoted identifiers, without @ # $ next to a name
// and without dots between two catalogued names, the objects that the references reach (to and also,
// every context, self included) are exactly those whose whole-word pattern sqlxref finds.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "deps/references/references.h"
#include "patterns/pattern.h"

namespace deps {
namespace {

// Catalogued names, with letters that fold in more than one way; none is a qualifier or column below.
const std::vector<std::string> kNames = {"Orders", "orders2", "Kasse", "Ord",
                                         "émile",  "Ωmega",   "x_1",   "Sales"};
// Words that are no catalogued name: keywords, qualifiers, columns, a database name.
const std::vector<std::string> kWords = {"SELECT", "FROM", "EXEC", "dbo",     "Hr",
                                         "Id",     "col",  "N",    "OrdersX", "Ordé"};
// Everything that goes between fragments; each holds a non-word character.
const std::vector<std::string> kSeparators = {" ",  "\n", "\r\n", "\r", "\t", ",", "(",    ")",    "'", "''",
                                              "--", "/*", "*/",   "+",  "=",  ";", " @v ", " #t ", "1 "};

// The name in a random letter case, with the Kelvin sign for k and the long s for s now and then.
std::string anyCase(const std::string& name, std::mt19937& random) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const unsigned roll = random() % 4;
    if ((c == 'k' || c == 'K') && roll == 0) {
      out += "\xE2\x84\xAA";
    } else if ((c == 's' || c == 'S') && roll == 0) {
      out += "\xC5\xBF";
    } else if (c >= 'a' && c <= 'z' && roll == 1) {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z' && roll == 1) {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (name.compare(i, 2, "\xC3\xA9") == 0 && roll == 1) {
      out += "\xC3\x89";  // É
      ++i;
    } else if (name.compare(i, 2, "\xCE\xA9") == 0 && roll == 1) {
      out += "\xCF\x89";  // ω
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string fragment(std::mt19937& random) {
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::string name = anyCase(pick(kNames), random);
  switch (random() % 6) {
    case 0:
      return pick(kWords);
    case 1:
      return pick(kWords) + "." + name;
    case 2:
      return name + "." + pick(kWords);
    case 3:
      return pick(kWords) + " . " + pick(kWords) + ".." + name;
    default:
      return name;
  }
}

TEST(ReferencesDifferential, ReachWhatTheWholeWordSearchFinds) {
  std::vector<std::string> databases = {"Sales", "Hr"};
  std::vector<std::string> keys;
  std::vector<IndexedObject> objects;
  keys.reserve(kNames.size() * 2);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    for (std::size_t d = 0; d <= i % 2; ++d) keys.push_back(databases[d] + "~Table~" + kNames[i]);
  }
  for (std::size_t i = 0, k = 0; i < kNames.size(); ++i) {
    for (std::size_t d = 0; d <= i % 2; ++d, ++k)
      objects.push_back({keys[k], databases[d], "Table", kNames[i]});
  }
  const ObjectIndex index(objects);
  std::vector<patterns::Pattern> searches;
  for (const IndexedObject& object : objects) {
    searches.push_back(patterns::compilePattern("\\b" + std::string(object.objectName) + "\\b", "i"));
  }

  std::mt19937 random(12);
  for (int script = 0; script < 300; ++script) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      text += fragment(random);
      text += kSeparators[random() % kSeparators.size()];
    }
    const std::size_t from = random() % objects.size();
    std::set<std::size_t> reached;
    for (const Reference& reference : findReferences(index, from, text).references) {
      reached.insert(reference.to.begin(), reference.to.end());
      reached.insert(reference.also.begin(), reference.also.end());
    }
    std::set<std::size_t> found;
    for (std::size_t object = 0; object < objects.size(); ++object) {
      if (patterns::findFirst(searches[object], text)) found.insert(object);
    }
    ASSERT_EQ(reached, found) << text;
  }
}

}  // namespace
}  // namespace deps
