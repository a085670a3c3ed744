// Writes the pages that the browser tests and the page's benchmark open, from hand-made graphs:
//
//   html_fixture_page example EXAMPLES_DIR OUT.html   the example tree's objects; references found by a
//                                                      whole-word search of each script, a word after --
//                                                      taken as a comment
//   html_fixture_page hostile OUT.html                names, paths and lines that try to run script
//   html_fixture_page generated N OUT.html             N objects in six databases, a few edges each
//
// Test-only: sqlxdeps html writes the example page from the real references once it exists.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "deps/html/html_page.h"
#include "failure.h"
#include "report/script_text.h"

namespace {

// Builds the dependency data of one page in memory, has deps::htmlPage turn it into HTML and
// writes that to the file named last on the command line. The example way reads the scripts listed
// below and searches them for each other's names, while the other two make up their objects and
// edges without reading a file. Edges, cycles and unused entries name an object by its index in
// data.objects, so objects are filled in first and keep their order. What is unused is worked out
// from the edges, so it comes last.
struct ExampleScript {
  const char* database;
  const char* type;
  const char* name;
  const char* path;  // below the example root, with backslashes as in the list files
};

// The example tree's catalogue in list order (the list's missing CancelOrder script left out).
constexpr ExampleScript exampleScripts[] = {
    {"Sales", "Table", "Customer", "Sales\\Tables\\dbo.Customer.Table.sql"},
    {"Sales", "Table", "Orders", "Sales\\Tables\\dbo.Orders.Table.sql"},
    {"Sales", "Table", "Products", "Sales\\Tables\\dbo.Products.Table.sql"},
    {"Sales", "Table", "OrderLines", "Sales\\Tables\\dbo.OrderLines.Table.sql"},
    {"Sales", "View", "CustomerOrders", "Sales\\Views\\dbo.CustomerOrders.View.sql"},
    {"Sales", "UserDefinedFunction", "OrderTotal",
     "Sales\\Functions\\dbo.OrderTotal.UserDefinedFunction.sql"},
    {"Sales", "StoredProcedure", "GetOrders", "Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql"},
    {"Sales", "StoredProcedure", "AddOrderLine", "Sales\\Procedures\\dbo.AddOrderLine.StoredProcedure.sql"},
    {"Hr", "Table", "Departments", "Hr\\Tables\\dbo.Departments.Table.sql"},
    {"Hr", "Table", "Employees", "Hr\\Tables\\dbo.Employees.Table.sql"},
    {"Hr", "View", "EmployeeDirectory", "Hr\\Views\\dbo.EmployeeDirectory.View.sql"},
    {"Hr", "UserDefinedFunction", "Headcount", "Hr\\Functions\\dbo.Headcount.UserDefinedFunction.sql"},
    {"Hr", "StoredProcedure", "HireEmployee", "Hr\\Procedures\\dbo.HireEmployee.StoredProcedure.sql"},
};

// Ends a line at LF, CR or CR LF. The loop runs one step past the last byte, so the text after the
// last break is a line too: "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty line, and
// empty text gives one empty line.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      // Steps over the LF of a CR LF pair, which would otherwise count as a second break and push
      // all later line numbers up by one.
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

// The bytes that may stand inside a T-SQL name. With @ and # among them, @Orders and #Orders are
// no whole-word match for Orders. The cast is needed because isalnum is undefined for a negative
// char.
bool wordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#';
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so a character of several
// bytes counts once: C3 A9 gives 1.
std::size_t characters(std::string_view bytes) {
  return static_cast<std::size_t>(std::count_if(
      bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The places where line holds name as a whole word, in any ASCII letter case.
std::vector<std::size_t> wordPlaces(std::string_view line, std::string_view name) {
  std::vector<std::size_t> places;
  // Adding the name's size on the left avoids a subtraction that would wrap round for a name
  // longer than the line; such a name gives no place.
  for (std::size_t at = 0; at + name.size() <= line.size(); ++at) {
    const bool same = std::equal(name.begin(), name.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                                 [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    // The byte on either side, where there is one, must not belong to a word. Orders is found at 4
    // in "dbo.Orders" but not in "OrdersArchive", where an A follows it.
    if (same && (at == 0 || !wordByte(line[at - 1])) &&
        (at + name.size() == line.size() || !wordByte(line[at + name.size()])))
      places.push_back(at);
  }
  return places;
}

// Finds the edge of this ordered pair or appends an empty one, so repeated mentions gather on one
// edge. The reference points into data.edges and may dangle once another edge is added, so use it
// before the next call.
deps::PageEdge& edgeBetween(deps::PageData& data, std::size_t from, std::size_t to) {
  for (deps::PageEdge& edge : data.edges)
    if (edge.from == from && edge.to == to) return edge;
  data.edges.push_back({.from = from, .to = to, .counts = {}, .references = {}});
  return data.edges.back();
}

// Unused: nothing refers to it in code or dynamic SQL; the tier says what mentions it has otherwise.
void addUnused(deps::PageData& data) {
  for (std::size_t object = 0; object < data.objects.size(); ++object) {
    // Indexed by the number of the PageContext, as the edges' own counts are: 0 and 1 are the uses
    // that keep an object off the list, 2 is strings and 3 is comments.
    std::size_t counts[4] = {};
    for (const deps::PageEdge& edge : data.edges)
      if (edge.to == object)
        for (int c = 0; c < 4; ++c) counts[c] += edge.counts[c];
    if (counts[0] > 0 || counts[1] > 0) continue;
    // A string mention outranks a comment: counts of 0, 0, 2, 5 give stringOnly, and 0, 0, 0, 5
    // give commentOnly.
    const deps::PageTier tier = counts[2] > 0   ? deps::PageTier::stringOnly
                                  : counts[3] > 0 ? deps::PageTier::commentOnly
                                                  : deps::PageTier::unreferenced;
    data.unused.push_back({object, tier});
  }
}

// Works in two passes: all objects first, then the search of each script for the names of the
// others, which needs the whole catalogue.
deps::PageData examplePage(const std::string& root) {
  deps::PageData data;
  data.title = "examples";
  for (const ExampleScript& script : exampleScripts) {
    data.objects.push_back({script.database, script.type, script.name,
                            std::string(script.database) + "~" + script.type + "~" + script.name,
                            "examples\\" + std::string(script.path), data.objects.size() + 1});
  }
  // One index serves both data.objects and exampleScripts, because the loop above added one object
  // per script in the same order.
  for (std::size_t from = 0; from < data.objects.size(); ++from) {
    std::string path = root + "/" + exampleScripts[from].path;
    // The table's paths have backslashes, which are ordinary file name characters on POSIX
    // systems, so the path is opened with slashes.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string text = report::loadScriptText(path);
    // Takes off a UTF-8 byte order mark, which would count as one character and shift the columns
    // of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t line = 0; line < lines.size(); ++line) {
      // Without a "--" this is npos, the greatest value, so no place lies after it and the whole
      // line counts as code.
      const std::size_t comment = lines[line].find("--");
      for (std::size_t to = 0; to < data.objects.size(); ++to) {
        if (to == from) continue;
        for (const std::size_t at : wordPlaces(lines[line], data.objects[to].name)) {
          const auto context = at > comment ? deps::PageContext::comment : deps::PageContext::code;
          deps::PageEdge& edge = edgeBetween(data, from, to);
          ++edge.counts[static_cast<int>(context)];
          // Turns the byte offset into one in characters: for a name after "é " the offset is 3
          // bytes but 2 characters, which makes column 3.
          const std::size_t column = characters(std::string_view(lines[line]).substr(0, at));
          // The place goes in twice: as a column counted from 1, and as a start counted from 0
          // with a length, which mark the name within the line's text.
          edge.references.push_back(
              {line + 1, column + 1, context, lines[line], column, characters(data.objects[to].name)});
        }
      }
    }
  }
  addUnused(data);
  return data;
}

deps::PageData hostilePage() {
  deps::PageData data;
  data.title = "</title><script>alert('title')</script>";
  // The edges below refer to these by position, 0 to 4. Besides markup, they hold U+2028, which
  // JavaScript before ES2019 did not allow unescaped in a string literal, and bytes that are not
  // valid UTF-8. Those bytes also make the fourth object's database a second one beside Evil.
  const std::vector<deps::PageObject> objects = {
      {"Evil", "Table", "<img src=x onerror=alert(1)>", "Evil~Table~<img src=x onerror=alert(1)>",
       "Evil\\Tables\\<img src=x onerror=alert(1)>.Table.sql", 1},
      {"Evil", "StoredProcedure", "Run</script>", "Evil~StoredProcedure~Run</script>",
       "Evil\\Procedures\\Run</script><script>alert(2)</script>.sql", 2},
      {"Evil", "View", "Quote\"'&amp;\u2028Line", "Evil~View~Quote\"'&amp;\u2028Line", "Evil\\Views\\q.sql",
       3},
      {"Evil\xff\xfe", "Table", "Bad\xc3(bytes", "Evil\xff\xfe~Table~Bad\xc3(bytes", "Evil\\bad.sql", 4},
      {"Evil", "Function", "<!--", "Evil~Function~<!--", "Evil\\Functions\\<!--.sql", 5},
  };
  data.objects = objects;
  // start counts characters from 0 and the column follows from it. In "SELECT 1 FROM <!-- -->" the
  // name starts at 14, so its column is 15.
  const auto reference = [](std::size_t line, std::string text, std::size_t start, std::size_t length,
                            deps::PageContext context = deps::PageContext::code) {
    return deps::PageReference{line, start + 1, context, std::move(text), start, length};
  };
  // Each count must agree with the references listed beside it, since nothing here derives one
  // from the other. In the third edge U+2028 takes three bytes but counts as one character, hence
  // a start of 4.
  data.edges = {
      {.from = 1,
       .to = 0,
       .counts = {1, 0, 1, 0},
       .references =
           {reference(3, "SELECT * FROM [<img src=x onerror=alert(1)>] -- </script><script>alert(1)</script>",
                      15, 28),
            reference(4, "EXEC('</script><script>alert(3)</script><img src=x onerror=alert(1)>')", 40, 28,
                      deps::PageContext::string)}},
      {.from = 0,
       .to = 1,
       .counts = {1, 0, 0, 0},
       .references = {reference(7, "<script>alert(4)</script> EXEC Run</script>", 31, 12)}},
      {.from = 2,
       .to = 0,
       .counts = {0, 0, 0, 1},
       .references = {reference(1, "-- \u2028<img src=x onerror=alert(1)> \xf0\x28\x8c\x28", 4, 28,
                                deps::PageContext::comment)}},
      {.from = 3,
       .to = 4,
       .counts = {1, 0, 0, 0},
       .references = {reference(2, "SELECT 1 FROM <!-- -->", 14, 4)}},
  };
  // Written out by hand, so it must match the first two edges, 1 to 0 and 0 to 1.
  data.cycles = {{.objects = {0, 1}, .edges = {{0, 1}, {1, 0}}}};
  addUnused(data);
  return data;
}

// A graph shaped like a large tree's: edges only to earlier objects (so no cycles but those added on
// purpose), a few targets used by very many, most objects used by a few.
deps::PageData generatedPage(std::size_t count) {
  static constexpr const char* databases[] = {"Sales", "Hr", "Warehouse", "Billing", "Audit", "Reporting"};
  static constexpr const char* types[] = {"Table", "View", "StoredProcedure", "UserDefinedFunction"};
  static constexpr const char* words[] = {"Order", "Customer", "Invoice",  "Line",  "Stock",
                                          "Price", "Audit",    "Employee", "Shift", "Report",
                                          "Daily", "Archive",  "Batch",    "Ledger"};
  // With a fixed seed, repeated runs of one build give the same graph. Another standard library
  // may draw other numbers from the distribution below.
  std::mt19937_64 random(1);
  deps::PageData data;
  data.title = "generated " + std::to_string(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string database = databases[random() % 6];
    // The first third are all tables and the rest draw from the four types: of 10 objects, 0 to 2
    // are sure to be tables.
    const std::string type = types[i < count / 3 ? 0 : random() % 4];
    // The index at the end keeps names distinct when two objects draw the same words.
    const std::string name = std::string(words[random() % 14]) + words[random() % 14] + std::to_string(i);
    data.objects.push_back({database, type, name, database + "~" + type + "~" + name,
                            database + "\\" + type + "s\\dbo." + name + "." + type + ".sql", i + 1});
  }
  // Averages about 13 (0.93 / 0.07), with a long tail that gives a few objects very many targets.
  std::geometric_distribution<std::size_t> fanOut(0.07);
  // Starts at 1 because object 0 has no earlier object to refer to, and the remainder by from
  // below would divide by zero.
  for (std::size_t from = 1; from < count; ++from) {
    std::vector<std::size_t> targets;
    for (std::size_t k = std::min<std::size_t>(from, 1 + fanOut(random)); k > 0; --k) {
      // About one draw in eight goes to the first 50 objects, which become the much-used ones.
      // Either way the target is below from, which keeps these edges free of cycles.
      const std::size_t to = random() % 8 == 0 ? random() % std::min<std::size_t>(from, 50) : random() % from;
      if (std::find(targets.begin(), targets.end(), to) == targets.end()) targets.push_back(to);
    }
    for (const std::size_t to : targets) {
      deps::PageEdge& edge =
          data.edges.emplace_back(deps::PageEdge{.from = from, .to = to, .counts = {}, .references = {}});
      const std::size_t references = 1 + random() % 3;
      for (std::size_t r = 0; r < references; ++r) {
        // Context 0 gets seven draws in ten and a quarter of the rest, about 77.5 percent, and the
        // other three about 7.5 percent each.
        const auto context = static_cast<deps::PageContext>(random() % 10 < 7 ? 0 : random() % 4);
        ++edge.counts[static_cast<int>(context)];
        const std::string& target = data.objects[to].name;
        const std::string alias = "t" + std::to_string(r);
        std::string line = "    JOIN dbo." + target + " AS " + alias + " ON " + alias + ".Id = s.Id AND " +
                           alias + ".Status = 1";
        // "    JOIN dbo." is 13 characters long, so the name starts at 13 and its column is 14.
        // The names are ASCII, so their size in bytes is also their length in characters.
        edge.references.push_back({10 + 7 * r, 14, context, std::move(line), 13, target.size()});
      }
    }
  }
  // Every thousandth edge gets its reverse, which closes a cycle of two.
  for (std::size_t i = 1000, edges = data.edges.size(); i < edges; i += 1000) {
    // Copied out first, because push_back may move the edges. The target is the lower index, as
    // the edges so far lead to earlier objects.
    const std::size_t low = data.edges[i].to, high = data.edges[i].from;
    data.edges.push_back({.from = low, .to = high, .counts = {1, 0, 0, 0}, .references = {}});
    data.cycles.push_back({.objects = {low, high}, .edges = {{high, low}, {low, high}}});
  }
  // Marks targets in one pass over the edges, where addUnused goes through them once for each
  // object. A mention in any context counts as use here.
  std::vector<bool> used(count);
  for (const deps::PageEdge& edge : data.edges) used[edge.to] = true;
  for (std::size_t object = 0; object < count; ++object)
    if (!used[object]) data.unused.push_back({object, deps::PageTier::unreferenced});
  return data;
}

int usage() {
  std::cerr << "usage: html_fixture_page example EXAMPLES_DIR OUT | hostile OUT | generated N OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  deps::PageData data;
  // The counts include the word that picks the way, and in all three forms the output file is the
  // last argument.
  if (arguments.size() == 3 && arguments[0] == "example") {
    data = examplePage(arguments[1]);
  } else if (arguments.size() == 2 && arguments[0] == "hostile") {
    data = hostilePage();
  } else if (arguments.size() == 3 && arguments[0] == "generated") {
    // Text that does not start with a number gives 0, which makes a page without objects.
    data = generatedPage(std::strtoull(arguments[1].c_str(), nullptr, 10));
  } else {
    return usage();
  }
  // The page is complete before the output file is opened, so a failure while building it leaves
  // an earlier file untouched.
  const std::string page = deps::htmlPage(data);
  // Binary, so that Windows does not turn each LF into CR LF.
  std::ofstream out(arguments.back(), std::ios::binary);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
  // Closed before the check, because buffered bytes may fail to reach the disk only now. A file
  // that could not be opened shows up in the same check.
  out.close();
  if (!out) {
    std::cerr << "html_fixture_page: cannot write " << arguments.back() << "\n";
    return 2;
  }
  return 0;
} catch (const sqlxref::Failure& failure) {
  std::cerr << "html_fixture_page: " << failure.message() << "\n";
  return 2;
}
