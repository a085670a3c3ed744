// Two ways a hostile or unusual catalogue could make the one-pass search slow, each timed against a
// peer in the same iterations:
//
//   build/release/name_set_bench --benchmark_counters_tabular=true
//   taskset -c 0 build/release/name_set_bench --benchmark_filter=LargeProgram
//
// - LargeProgramOverTinyTexts: one name that compiles to tens of thousands of instructions, searched
//   over 2,000 texts of a line each. `fresh/kept` is the time with a new scratch per text (the
//   matchers' working memory taken and returned per search) over the time with one scratch kept for
//   all of them, as a worker keeps it.
// - CrowdedWordTable: 50,000 names chosen so that an unseeded word hash (the table's former one, kept
//   here to choose them) puts them all in one stretch of the table, against 50,000 ordinary names, each
//   over a text of its own names. `crowded/ordinary` is the scan time of the first over the second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "patterns/literal_set.h"
#include "patterns/name_set.h"
#include "timing.h"

namespace {

using bench::seconds;

// Fifty optional groups, then an alternation of eleven letters a thousand times over: about 36,000
// instructions with 51 groups, near the engine's limit of instructions times captures, and no literal
// beginning, so every text is searched by the Pike VM from every position.
std::string largeProgramName() {
  std::string name;
  for (int i = 0; i < 50; ++i) name += "(x?)";
  return name + "(a|b|c|d|e|f|g|h|i|j|k){1000}";
}

void LargeProgramOverTinyTexts(benchmark::State& state) {
  const std::vector<std::string> names{largeProgramName(), "Orders", "Customer"};
  const patterns::NameSet set(std::vector<std::string_view>(names.begin(), names.end()));
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) {
    texts.push_back("CREATE TABLE dbo.T" + std::to_string(i) + " (Id int NOT NULL) -- Orders\r\n");
  }
  std::size_t found = 0;
  double kept = 0, fresh = 0;
  for (auto _ : state) {
    kept += seconds([&] {
      patterns::NameSet::Scratch scratch;
      for (const std::string& text : texts)
        set.forEachMatch(text, scratch, [&found](std::size_t) { ++found; });
    });
    fresh += seconds([&] {
      for (const std::string& text : texts) {
        patterns::NameSet::Scratch scratch;
        set.forEachMatch(text, scratch, [&found](std::size_t) { ++found; });
      }
    });
  }
  benchmark::DoNotOptimize(found);
  state.counters["kept_ms"] = 1e3 * kept / static_cast<double>(state.iterations());
  state.counters["fresh_ms"] = 1e3 * fresh / static_cast<double>(state.iterations());
  state.counters["fresh/kept"] = fresh / kept;
}
BENCHMARK(LargeProgramOverTinyTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The word table's hash before it was seeded: fixed, and weak in its low bits.
std::uint64_t unseededHash(const std::string& key) {
  auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
  };
  std::uint64_t hash = 0xCBF29CE484222325ull ^ key.size();
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data() + i, 8);
    hash = mix(hash, word | 0x2020202020202020ull);
  }
  if (i < key.size()) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; i + k < key.size(); ++k) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[i + k]) | 0x20) << (8 * k);
    }
    hash = mix(hash, word);
  }
  return hash;
}

// Distinct lower-case names of letters; with crowded, only those whose slot in a table of 2^17 (the
// table for 50,000 names) falls in its first 1,024.
std::vector<std::string> wordNames(std::size_t count, bool crowded) {
  std::vector<std::string> names;
  for (std::uint64_t n = 0; names.size() < count; ++n) {
    std::string name = "n";
    for (std::uint64_t rest = n; rest > 0; rest /= 26) name += static_cast<char>('a' + rest % 26);
    if (!crowded || (unseededHash(name) & ((std::uint64_t{1} << 17) - 1)) < 1024) names.push_back(name);
  }
  return names;
}

std::string textOf(const std::vector<std::string>& names) {
  std::mt19937 random(3);
  std::string text;
  while (text.size() < (std::size_t{4} << 20)) {
    text += names[random() % names.size()];
    text += random() % 4 == 0 ? "\r\n" : " ";
  }
  return text;
}

class CountingSink final : public patterns::LiteralHitSink {
 public:
  bool wants(std::size_t) override { return true; }
  void hit(const patterns::LiteralHit&) override { ++hits; }
  std::size_t hits = 0;
};

void CrowdedWordTable(benchmark::State& state) {
  const std::vector<std::string> crowdedNames = wordNames(50000, true);
  const std::vector<std::string> ordinaryNames = wordNames(50000, false);
  const patterns::LiteralSet crowded(crowdedNames), ordinary(ordinaryNames);
  const std::string crowdedText = textOf(crowdedNames), ordinaryText = textOf(ordinaryNames);
  CountingSink sink;
  double crowdedTime = 0, ordinaryTime = 0;
  for (auto _ : state) {
    crowdedTime += seconds([&] { crowded.scan(crowdedText, sink); });
    ordinaryTime += seconds([&] { ordinary.scan(ordinaryText, sink); });
  }
  benchmark::DoNotOptimize(sink.hits);
  state.counters["crowded_ms"] = 1e3 * crowdedTime / static_cast<double>(state.iterations());
  state.counters["ordinary_ms"] = 1e3 * ordinaryTime / static_cast<double>(state.iterations());
  state.counters["crowded/ordinary"] = crowdedTime / ordinaryTime;
}
BENCHMARK(CrowdedWordTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
