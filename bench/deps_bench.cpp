// Throughput of sqlxdeps' references (lexing, chains, contexts, resolution) over one synthetic T-SQL
// text, as ratios against peers timed in the same iterations: sqlxref's one-pass name search over the
// same text and names, the lexer alone, and std::count over the same bytes; and the lexer's against
// std::count and against the plain reference lexer that its tests hold it to (model/lex: how many times
// faster it is).
//
//   g++ -O3 -DNDEBUG -std=c++20 -Isrc bench/deps/deps_bench.cpp build/release/libsqlxdeps_core.a
//       build/release/libsqlxref_core.a -lbenchmark -lpthread -o build/release/deps_bench
//   build/release/deps_bench --benchmark_counters_tabular=true
//
// The text mixes code naming catalogued objects in every shape ([dbo].[X], Db.dbo.X, X.Id), keywords,
// comments, string literals, dynamic SQL through EXEC(...) and variables, and CR LF line ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "deps/lexer/lexer.h"
#include "deps/lexer/testing/reference_lexer.h"
#include "deps/references/references.h"
#include "report/name_search.h"
#include "timing.h"

namespace {

using bench::seconds;

const char* const kSyllables[] = {"Account", "Order", "Customer", "Invoice", "Line",     "Status", "Payment",
                                  "Ship",    "Price", "History",  "Audit",   "Employee", "Role",   "Stock"};
const char* const kSuffixes[] = {"", "s", "_Load", "History", "View", "Detail", "Map"};
const char* const kColumns[] = {"Id", "Name", "Code", "Amount", "CreatedAt", "IsActive", "Notes", "Value"};
const char* const kKeywords[] = {"SELECT", "FROM", "WHERE", "JOIN", "ON",  "AND", "INSERT", "INTO",
                                 "UPDATE", "SET",  "NOT",   "NULL", "int", "AS",  "BEGIN",  "END"};

template <typename T, std::size_t N>
const char* pick(std::mt19937& random, T (&items)[N]) {
  return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::vector<std::string> makeNames(std::size_t count) {
  std::mt19937 random(7);
  std::vector<std::string> names;
  while (names.size() < count * 2) {
    std::string name;
    for (int i = std::uniform_int_distribution<int>(1, 3)(random); i > 0; --i)
      name += pick(random, kSyllables);
    name += pick(random, kSuffixes);
    if (random() % 20 == 0) name = "hr." + name;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  names.resize(std::min(names.size(), count));
  return names;
}

std::string makeText(const std::vector<std::string>& names, std::size_t bytes) {
  std::mt19937 random(11);
  std::string text;
  const auto name = [&] { return names[random() % names.size()]; };
  while (text.size() < bytes) {
    switch (random() % 10) {
      case 0:
        text += "-- Computes the review of " + name() + " for the report\r\n";
        continue;
      case 1:
        text += "/* " + name() + " /* nested */ kept apart */\r\n";
        continue;
      case 2:
        text += "SET @sql = N'SELECT * FROM [dbo].[" + name() + "] WHERE Id = ''x''';\r\nEXEC(@sql);\r\n";
        continue;
      case 3:
        text += "PRINT 'done with " + name() + "';\r\n";
        continue;
      default:
        break;
    }
    for (int words = std::uniform_int_distribution<int>(3, 9)(random); words > 0; --words) {
      const unsigned choice = random() % 10;
      if (choice < 2) {
        text += "[dbo].[" + name() + "]";
      } else if (choice < 3) {
        text += "Sales.dbo." + name();
      } else if (choice < 5) {
        text += name() + "." + pick(random, kColumns);
      } else if (choice < 7) {
        text += pick(random, kColumns);
      } else {
        text += pick(random, kKeywords);
      }
      text += random() % 4 == 0 ? ", " : " ";
    }
    text += "\r\n";
  }
  return text;
}

// References over an 8 MB text with N catalogued names in two databases. Counters: MB/s of each, and
// the references' time over the name search's, the lexer's and count's.
void ReferencesThroughput(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 8 << 20);
  std::vector<std::string> keys;
  std::vector<deps::IndexedObject> objects;
  for (const std::string& name : names) keys.push_back("Sales~Table~" + name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    objects.push_back({keys[i], i % 7 == 0 ? "Hr" : "Sales", "Table", names[i]});
  }
  const deps::ObjectIndex index(objects);
  const report::NameSearch search(std::vector<std::string_view>(names.begin(), names.end()));
  report::NameSearch::Scratch scratch;
  std::size_t found = 0, tokens = 0, modelTokens = 0, lineFeeds = 0, references = 0;
  double deps = 0, lexing = 0, model = 0, sqlxref = 0, count = 0;
  for (auto _ : state) {
    deps += seconds([&] { references += deps::findReferences(index, 0, text).references.size(); });
    lexing += seconds([&] {
      deps::Lexer lexer(text);
      while (lexer.next()) ++tokens;
    });
    model += seconds([&] {
      deps::testing_support::ReferenceLexer lexer(text);
      while (const auto token = lexer.next()) modelTokens += token->end > token->begin ? 1 : 0;
    });
    sqlxref += seconds([&] { search.forEachReference(text, scratch, [&found](std::size_t) { ++found; }); });
    count +=
        seconds([&] { lineFeeds += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); });
  }
  if (modelTokens != tokens) state.SkipWithError("the lexer and the reference lexer differ in tokens");
  benchmark::DoNotOptimize(found + tokens + lineFeeds);
  const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6;
  state.counters["refs_MB/s"] = megabytes / deps;
  state.counters["lex_MB/s"] = megabytes / lexing;
  state.counters["search_MB/s"] = megabytes / sqlxref;
  state.counters["refs/search"] = deps / sqlxref;
  state.counters["refs/lex"] = deps / lexing;
  state.counters["refs/count"] = deps / count;
  state.counters["lex/count"] = lexing / count;
  state.counters["model/lex"] = model / lexing;
  state.counters["refs_per_MB"] = static_cast<double>(references) / megabytes;
}
BENCHMARK(ReferencesThroughput)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
