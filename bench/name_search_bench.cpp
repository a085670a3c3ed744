// Throughput of the one-pass name search, as ratios against peers timed in the same iterations.
//
//   build/release/name_search_bench --benchmark_counters_tabular=true
//
// The text is synthetic T-SQL (deterministic): identifiers drawn mostly from the catalogue's own names
// and from the column words that real scripts repeat, brackets, schema prefixes, CR LF. So nearly every
// word start begins a walk, which is harder than real scripts with their keywords and comments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "patterns/literal_set.h"
#include "patterns/pattern.h"
#include "report/name_search.h"
#include "report/report.h"
#include "timing.h"

namespace {

using bench::seconds;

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

// The automaton alone and the whole one-pass search over an 8 MB text with N names, each iteration
// also timing std::count over the same bytes. Counters: MB/s of each, and their time over count's.
void OnePassThroughput(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 8 << 20);
  const patterns::LiteralSet set(names);
  const report::NameSearch search(views(names));
  report::NameSearch::Scratch scratch;
  CountingSink sink;
  std::size_t found = 0, lineFeeds = 0;
  double scan = 0, whole = 0, count = 0;
  for (auto _ : state) {
    scan += seconds([&] { set.scan(text, sink); });
    whole += seconds([&] { search.forEachReference(text, scratch, [&found](std::size_t) { ++found; }); });
    count +=
        seconds([&] { lineFeeds += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); });
  }
  benchmark::DoNotOptimize(found + lineFeeds + sink.hits);
  const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6;
  state.counters["scan_MB/s"] = megabytes / scan;
  state.counters["search_MB/s"] = megabytes / whole;
  state.counters["count_MB/s"] = megabytes / count;
  state.counters["scan/count"] = scan / count;
  state.counters["search/count"] = whole / count;
}
BENCHMARK(OnePassThroughput)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The per-pair reference (every name compiled once, then findFirst of each) against the one-pass search
// on the same small case: N names, a 64 KB text. Counter speedup: per-pair time over one-pass time.
void PerPairAgainstOnePass(benchmark::State& state) {
  const auto names = makeNames(static_cast<std::size_t>(state.range(0)));
  const std::string text = makeText(names, 64 << 10);
  std::vector<patterns::Pattern> compiled;
  for (const std::string& name : names) {
    compiled.push_back(patterns::compilePattern(report::referencePattern(name), "i"));
  }
  const report::NameSearch search(views(names));
  report::NameSearch::Scratch scratch;
  std::size_t perPairFound = 0, onePassFound = 0;
  double perPair = 0, onePass = 0;
  for (auto _ : state) {
    perPair += seconds([&] {
      for (const patterns::Pattern& pattern : compiled)
        perPairFound += patterns::findFirst(pattern, text).has_value();
    });
    onePass += seconds(
        [&] { search.forEachReference(text, scratch, [&onePassFound](std::size_t) { ++onePassFound; }); });
  }
  if (perPairFound != onePassFound) state.SkipWithError("the two searches disagree");
  state.counters["per_pair_ms"] = 1e3 * perPair / static_cast<double>(state.iterations());
  state.counters["one_pass_ms"] = 1e3 * onePass / static_cast<double>(state.iterations());
  state.counters["speedup"] = perPair / onePass;
}
BENCHMARK(PerPairAgainstOnePass)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
