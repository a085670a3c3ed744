// Throughput of the one-pass name search against its peers in the same run.
//
//   build/release/name_search_bench --benchmark_counters_tabular=true
//
// The text is synthetic T-SQL (deterministic): identifiers drawn mostly from the catalogue's own names
// and from the column words that real scripts repeat, brackets, schema prefixes, comments, CR LF.
// - LiteralSetScan/N: the automaton alone over an 8 MB text with N names (bytes/s).
// - NameSearch/N: the whole one-pass search of the report (first outcome per name) on the same text.
// - CountLineFeeds: std::count over the same bytes, the memory-speed peer for the figures above.
// - PerPair/N and NameSearchSmall/N: the per-pair reference (compile and findFirst per name) against the
//   one-pass search on a small case (N names, a 64 KB text); their ratio is the speed-up per script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "patterns/literal_set.h"
#include "patterns/pattern.h"
#include "report/name_search.h"
#include "report/report.h"

namespace {

const char* const kSyllables[] = {
    "Account", "Order",   "Customer", "Invoice",  "Line",   "Status", "Payment",  "Ship",
    "Address", "Product", "Price",    "History",  "Audit",  "Log",    "Employee", "Dept",
    "Role",    "User",    "Group",    "Item",     "Stock",  "Batch",  "Rate",     "Tax",
    "Region",  "Store",   "Vendor",   "Contract", "Ticket", "Device", "Room",     "Grade"};
const char* const kSuffixes[] = {"", "s", "_Load", "_Sync", "History", "View", "_Tmp", "Detail", "Map"};
const char* const kColumns[] = {"Id",     "Name",      "Status",     "Type",     "Code",
                                "Amount", "CreatedAt", "ModifiedBy", "IsActive", "Notes",
                                "Value",  "SortOrder", "Version",    "RowGuid"};
const char* const kKeywords[] = {"SELECT", "FROM", "WHERE", "JOIN", "ON",  "AND",      "OR", "INSERT", "INTO",
                                 "UPDATE", "SET",  "NOT",   "NULL", "int", "nvarchar", "AS", "BEGIN",  "END"};

template <typename T, std::size_t N>
const char* pick(std::mt19937& random, T (&items)[N]) {
  return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// count distinct object names in the shapes catalogues have.
std::vector<std::string> makeNames(std::size_t count) {
  std::mt19937 random(7);
  std::vector<std::string> names(std::begin(kColumns), std::end(kColumns));
  names.insert(names.end(), {"hr", "app", "Order Details", "Total%",
                             "Gr\xC3\xB6\xC3\x9F"
                             "e"});
  while (names.size() < count) {
    std::string name;
    const int parts = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < parts; ++i) name += pick(random, kSyllables);
    name += pick(random, kSuffixes);
    if (random() % 20 == 0) name = (random() % 2 ? "hr." : "app.") + name;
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
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    switch (random() % 8) {
      case 0:
        text += "-- Computes the review of ";
        break;
      case 1:
        text += "\t[";
        text += pick(random, kColumns);
        text += "] [int] NOT NULL,\r\n";
        continue;
      default:
        break;
    }
    for (int words = std::uniform_int_distribution<int>(3, 9)(random); words > 0; --words) {
      const unsigned choice = random() % 10;
      if (choice < 3) {
        text += "[dbo].[";
        text += names[random() % names.size()];
        text += "]";
      } else if (choice < 5) {
        text += names[random() % names.size()];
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

class CountingSink final : public patterns::LiteralHitSink {
 public:
  bool wants(std::size_t) override { return true; }
  void hit(const patterns::LiteralHit&) override { ++hits; }
  std::size_t hits = 0;
};

std::vector<std::string_view> views(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

void LiteralSetScan(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 8 << 20);
  const patterns::LiteralSet set(names);
  CountingSink sink;
  for (auto _ : state) {
    set.scan(text, sink);
    benchmark::DoNotOptimize(sink.hits);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LiteralSetScan)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void NameSearch(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 8 << 20);
  const report::NameSearch search(views(names));
  report::NameSearch::Scratch scratch;
  std::size_t found = 0;
  for (auto _ : state) {
    search.forEachReference(text, scratch, [&found](std::size_t) { ++found; });
  }
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NameSearch)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void CountLineFeeds(benchmark::State& state) {
  const std::string text = makeText(makeNames(1000), 8 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CountLineFeeds)->Unit(benchmark::kMillisecond);

void PerPair(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 64 << 10);
  std::vector<patterns::Pattern> compiled;
  for (const std::string& name : names)
    compiled.push_back(patterns::compilePattern(report::referencePattern(name), "i"));
  std::size_t found = 0;
  for (auto _ : state) {
    for (const patterns::Pattern& pattern : compiled) found += patterns::findFirst(pattern, text).has_value();
  }
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(PerPair)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void NameSearchSmall(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 64 << 10);
  const report::NameSearch search(views(names));
  report::NameSearch::Scratch scratch;
  std::size_t found = 0;
  for (auto _ : state) {
    search.forEachReference(text, scratch, [&found](std::size_t) { ++found; });
  }
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NameSearchSmall)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
