// The pattern engine's speed: linear time on adversarial patterns, the literal prefilter's scan against
// memmem and std::search in the same run, and the script path pattern on paths.
//
//   cmake --preset release && cmake --build --preset release --target patterns_bench
//   build/release/patterns_bench
//
// The adversarial series report their fitted complexity (BigO); linear time shows as O(N) with the same
// bytes per second at every length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "patterns/engines.h"
#include "patterns/pattern.h"
#include "patterns/prefilter.h"

namespace {

using patterns::compilePattern;
using patterns::Pattern;

// Subjects that make a backtracking matcher exponential or quadratic.
struct Adversary {
  // Compiled with the "i" flag, so a fill or trailer matches in either case; the trailer must
  // differ from the pattern's last letter in both.
  const char* pattern;
  char fill;     // the subject is this byte repeated
  char trailer;  // then this one (never what the pattern needs at the end)
};

// None of these subjects holds its pattern's closing letter, so each search must fail, and a
// backtracker would try every way to split the run first. For `a.*b` over 1,024 a's, restarting at
// each a and running to the end costs about 1024 * 1025 / 2 = 524,800 steps.
constexpr Adversary kAdversaries[] = {
    {"(a*)*b", 'a', 'c'},
    {"(a|a)*c", 'a', 'b'},
    {"(x+x+)+y", 'x', 'z'},
    {"a.*b", 'a', 'c'},
};

void adversarial(benchmark::State& state, const Adversary& adversary) {
  const Pattern pattern = compilePattern(adversary.pattern, "i");
  std::string subject(static_cast<std::size_t>(state.range(0)), adversary.fill);
  subject += adversary.trailer;
  for (auto _ : state) {
    // Calls the Pike VM directly, so the series measures that engine whatever findFirst would
    // choose, while still handing it the pattern's own prefilter.
    benchmark::DoNotOptimize(
        patterns::searchPikeVm(pattern.program(), subject, pattern.program().prefilter.get()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subject.size()));
  // N is the length of the run without its trailer: at N = 1024 the subject, and so the bytes
  // counted above, is 1,025.
  state.SetComplexityN(state.range(0));
}

// A long line: "a" and then letters, never the b that `a.*b` wants, many a's along the way.
void longLine(benchmark::State& state) {
  const Pattern pattern = compilePattern("a.*b", "i");
  std::string subject;
  std::mt19937 random(1);
  while (subject.size() < static_cast<std::size_t>(state.range(0))) {
    // Nine letters, so the index 0 to 8 reaches neither a b nor the literal's closing NUL. About
    // one byte in nine is an a, some 114 possible starts in 1,024 bytes.
    subject += static_cast<char>("acdefghij"[random() % 9]);
  }
  for (auto _ : state) benchmark::DoNotOptimize(patterns::findFirst(pattern, subject));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subject.size()));
  state.SetComplexityN(state.range(0));
}

// About 16 MB of SQL-like ASCII text in which the names below do not occur.
const std::string& sqlText() {
  // Built once, on the first call, and shared by the scans that follow. Callers take the reference
  // before their timed loop, so building it is never part of a measurement.
  static const std::string text = [] {
    static const char* const kWords[] = {
        "SELECT", "FROM",      "WHERE",   "AND",    "OR",         "JOIN",         "ON",   "dbo.",
        "Orders", "Customers", "o.",      "c.",     "CustomerId", "OrderDate",    "=",    "(",
        ")",      ",",         "INSERT",  "INTO",   "VALUES",     "UPDATE",       "SET",  "GO",
        "BEGIN",  "END",       "DECLARE", "@count", "int",        "nvarchar(50)", "NULL", "NOT",
        "IS",     "--",        "comment", "the",    "total",      "of",           "each", "line",
        "is",     "kept",      "here",    "1",      "42",         "'text'",       "\n",   "\t"};
    std::mt19937 random(7);
    std::string built;
    built.reserve(16 << 20);
    // The last word may run past the limit: the longest, nvarchar(50), adds 13 bytes with its
    // space, so the text ends at most 12 bytes over 16,777,216.
    while (built.size() < (16u << 20)) {
      built += kWords[random() % std::size(kWords)];
      // The space keeps neighbouring words from joining into a name that should be absent.
      built += ' ';
    }
    return built;
  }();
  return text;
}

// Must stay out of kWords and free of spaces. If it occurred, the scans would stop at the first
// hit while still reporting the whole text's bytes as processed.
constexpr const char* kAbsentName = "InvoiceArchive";

void prefilterScan(benchmark::State& state) {
  const std::string& text = sqlText();
  const Pattern pattern = compilePattern(kAbsentName, "i");
  // The dereference relies on a plain literal pattern having a prefilter; the reference is valid
  // only while `pattern` lives.
  const patterns::LiteralPrefilter& prefilter = *pattern.program().prefilter;
  for (auto _ : state) benchmark::DoNotOptimize(prefilter.find(text, 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel("case-insensitive, each letter in both cases");
}

void memmemScan(benchmark::State& state) {
  const std::string& text = sqlText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), kAbsentName, std::strlen(kAbsentName)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel("case-sensitive");
}

void stdSearchScan(benchmark::State& state) {
  const std::string& text = sqlText();
  const std::string_view name = kAbsentName;
  for (auto _ : state)
    benchmark::DoNotOptimize(std::search(text.begin(), text.end(), name.begin(), name.end()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel("case-sensitive");
}

void stdSearchCaseInsensitive(benchmark::State& state) {
  const std::string& text = sqlText();
  const std::string_view name = kAbsentName;
  // Setting bit 0x20 folds ASCII letters: 'I' (0x49) and 'i' (0x69) both give 0x69. It also
  // equates pairs such as '[' and '{', which cannot matter while the name is letters only.
  auto equalIgnoringCase = [](char a, char b) { return (a | 0x20) == (b | 0x20); };
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::search(text.begin(), text.end(), name.begin(), name.end(), equalIgnoringCase));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel("ASCII case-insensitive");
}

// The whole reference search, \bName\b, prefilter and VM together, over 1 MB where the name does not
// occur (a search stops at its first hit).
void referenceSearch(benchmark::State& state, const char* name) {
  const std::string& text = sqlText();
  // The name goes into the pattern unescaped, so it must hold no regex metacharacters.
  const Pattern pattern = compilePattern(std::string("\\b") + name + "\\b", "i");
  const std::string_view subject = std::string_view(text).substr(0, 1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(patterns::findFirst(pattern, subject));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subject.size()));
}

std::vector<std::string> samplePaths() {
  std::vector<std::string> paths;
  static const char* const kDatabases[] = {"Sales", "My-Db", "Warehouse_2", "HR"};
  static const char* const kFolders[] = {"Tables", "Stored Procedures", "Views", "Functions"};
  static const char* const kTypes[] = {"Table", "StoredProcedure", "View", "UserDefinedFunction"};
  std::mt19937 random(3);
  for (int i = 0; i < 1000; ++i) {
    // One index picks both folder and type, so they agree, as in
    // C:\work\repo\Sales\Views\dbo.Object5.View.sql.
    const std::size_t kind = random() % 4;
    paths.push_back(std::string("C:\\work\\repo\\") + kDatabases[random() % 4] + "\\" + kFolders[kind] +
                    "\\" + (random() % 2 ? "dbo." : "") + "Object" + std::to_string(i) + "." + kTypes[kind] +
                    ".sql");
  }
  return paths;
}

void scriptPath(benchmark::State& state, bool backtracker) {
  // With greedy matching, the leading `.*` leaves group 1 the shortest piece that starts at a word
  // boundary before the last two backslashes. For ...\My-Db\Tables\dbo.Object5.Table.sql that is
  // "Db", not "My-Db"; then come "Tables", "dbo.", "Object5" and "Table".
  const Pattern pattern = compilePattern(R"(.*\b(.+)\\(.+)\\(dbo\.)?(.+)\.(.+)\.sql)", "i");
  const std::vector<std::string> paths = samplePaths();
  std::size_t bytes = 0;
  for (const std::string& path : paths) bytes += path.size();
  for (auto _ : state) {
    for (const std::string& path : paths) {
      if (backtracker) {
        // Both engines get a null prefilter, so the two series compare the matching alone.
        benchmark::DoNotOptimize(patterns::searchBitState(pattern.program(), path, nullptr));
      } else {
        benchmark::DoNotOptimize(patterns::searchPikeVm(pattern.program(), path, nullptr));
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void registerAll() {
  for (const Adversary& adversary : kAdversaries) {
    // The lengths are 1,024, 4,096, 16,384, 65,536 and 262,144. Naming oN fixes the fitted curve
    // as linear, so slower growth shows as a large RMS error and falling bytes per second, not as
    // another complexity class.
    benchmark::RegisterBenchmark((std::string("Adversarial/") + adversary.pattern).c_str(), adversarial,
                                 adversary)
        ->RangeMultiplier(4)
        ->Range(1 << 10, 1 << 18)
        ->Complexity(benchmark::oN);
  }
  benchmark::RegisterBenchmark("LongLine/a.*b", longLine)
      ->RangeMultiplier(4)
      ->Range(1 << 10, 1 << 18)
      ->Complexity(benchmark::oN);
  // From here on the benchmarks take no range argument, since their functions never read
  // state.range.
  benchmark::RegisterBenchmark("Scan16MB/LiteralPrefilter", prefilterScan);
  benchmark::RegisterBenchmark("Scan16MB/memmem", memmemScan);
  benchmark::RegisterBenchmark("Scan16MB/std::search", stdSearchScan);
  benchmark::RegisterBenchmark("Scan16MB/std::search-nocase", stdSearchCaseInsensitive);
  benchmark::RegisterBenchmark("Reference1MB/absent InvoiceArchive", referenceSearch, "InvoiceArchive");
  benchmark::RegisterBenchmark("Reference1MB/absent Zyx", referenceSearch, "Zyx");
  benchmark::RegisterBenchmark("ScriptPath/findFirst-backtracker", scriptPath, true);
  benchmark::RegisterBenchmark("ScriptPath/pike-vm", scriptPath, false);
}

}  // namespace

int main(int argc, char** argv) {
  // Registration must come before the run, which only sees benchmarks already registered. It is
  // done by a call because the adversarial names and arguments come from a table.
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
