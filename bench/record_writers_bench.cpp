// The record writers on a section the size of `edges` on bench's 10,000-script corpus (214,000 records
// of two keys and six numbers, one record in fifty a self pair left out), each format written two ways
// in the same run: one record at a time through record(), and the section handed over whole through
// records(), on the run's shared pool and on the calling thread alone. The sink only counts the bytes.
//
//   cmake --preset release && cmake --build --preset release --target record_writers_bench
//   build/release/record_writers_bench --benchmark_counters_tabular=true
//
// Compare the rows of one format within one run: "one by one" is the peer, "whole, one thread" shows
// what rendering in parts costs on one thread (text fills every record twice), "whole, all threads"
// what the parts on the pool gain.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "deps/output/record_writer.h"

namespace {

using namespace deps;

const char* const kDatabases[] = {"Sales", "Inventory", "Finance", "Hr", "Warehouse", "Reporting"};
const char* const kTypes[] = {"Table", "View", "StoredProcedure", "UserDefinedFunction", "Trigger"};
const char* const kWords[] = {"Account", "Order",   "Customer", "Invoice", "Line", "Status",
                              "Payment", "History", "Größe",    "Audit",   "Role", "Stock"};

struct Edge {
  std::size_t from, to;
  std::uint32_t counts[4], line, column;
};

struct Section {
  std::vector<std::string> keys;
  std::vector<Edge> edges;
};

const Section& section() {
  static const Section made = [] {
    std::mt19937 generator(20261224);
    const auto random = [&generator] { return static_cast<std::uint32_t>(generator()); };
    const auto pick = [&](const auto& items) { return items[random() % std::size(items)]; };
    Section s;
    for (std::size_t i = 0; i < 10000; ++i) {
      std::string key = std::string(pick(kDatabases)) + "~" + pick(kTypes) + "~usp_";
      for (std::size_t w = 0, words = 1 + random() % 4; w < words; ++w) key += pick(kWords);
      s.keys.push_back(key + std::to_string(i));
    }
    for (std::size_t i = 0; i < 214000; ++i) {
      const std::size_t from = random() % s.keys.size();
      const std::size_t to = i % 50 == 0 ? from : random() % s.keys.size();
      s.edges.push_back({from,
                         to,
                         {random() % 9, random() % 2, random() % 3, random() % 2},
                         1 + random() % 900,
                         1 + random() % 80});
    }
    return s;
  }();
  return made;
}

const Record kShape = {{"from", ""},  {"to", ""},     {"code", 0}, {"dynamic", 0},
                       {"string", 0}, {"comment", 0}, {"line", 0}, {"column", 0}};

bool fill(std::size_t index, Record& record) {
  const Section& s = section();
  const Edge& edge = s.edges[index];
  if (edge.from == edge.to) return false;
  std::get<std::string>(record[0].value.content).assign(s.keys[edge.from]);
  std::get<std::string>(record[1].value.content).assign(s.keys[edge.to]);
  for (std::size_t c = 0; c < 4; ++c) record[2 + c].value.content = std::int64_t{edge.counts[c]};
  record[6].value.content = std::int64_t{edge.line};
  record[7].value.content = std::int64_t{edge.column};
  return true;
}

class CountingSink final : public Sink {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes.size(); }
  std::size_t bytes_ = 0;
};

const char* const kFormats[] = {"text", "jsonl", "json", "csv"};

// state.range(0): the format; state.range(1): 0 one by one, 1 whole on the shared pool, 2 whole on the
// calling thread alone.
void writeSection(benchmark::State& state) {
  const std::string_view format = kFormats[state.range(0)];
  WritingParts parts;
  if (state.range(1) == 2) parts.jobs = 1;
  const std::size_t count = section().edges.size();
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    const auto writer = makeRecordWriter(format, sink, parts);
    writer->begin({"edges"});
    writer->section("edges");
    if (state.range(1) == 0) {
      Record record = kShape;
      for (std::size_t i = 0; i < count; ++i) {
        if (fill(i, record)) writer->record(record);
      }
    } else {
      writer->records(kShape, count, fill);
    }
    writer->end();
    bytes = sink.bytes_;
  }
  state.SetLabel(std::string(format) + (state.range(1) == 0   ? " one by one"
                                        : state.range(1) == 1 ? " whole, all threads"
                                                              : " whole, one thread"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(writeSection)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->ArgNames({"format", "whole"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
