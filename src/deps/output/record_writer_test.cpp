// The four record formats byte for byte on records holding hostile texts, the JSON outputs read back by
// a strict reader and the CSV by an RFC 4180 reader.
#include "deps/output/record_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "deps/output/testing/csv_reader.h"
#include "deps/output/testing/strict_json.h"
#include "failure.h"

namespace deps {
namespace {

using namespace std::string_literals;

struct Section {
  std::string name;
  Records records;
};

// The sections written in format, writeSection(writer, section) handing over each one's records.
template <typename WriteSection>
std::string writeSections(std::string_view format, const std::vector<Section>& sections, WritingParts parts,
                          WriteSection writeSection) {
  StringSink sink;
  const auto writer = makeRecordWriter(format, sink, parts);
  std::vector<std::string> names;
  for (const Section& section : sections) names.push_back(section.name);
  writer->begin(names);
  for (const Section& section : sections) {
    writer->section(section.name);
    writeSection(*writer, section);
  }
  writer->end();
  return sink.text;
}

Record shapeOf(const Section& section) {
  return section.records.empty() ? Record{} : section.records.front();
}

std::string writeAll(std::string_view format, const std::vector<Section>& sections) {
  return writeSections(format, sections, {}, [](RecordWriter& writer, const Section& section) {
    for (const Record& record : section.records) writer.record(record);
  });
}

// The same sections handed over whole (records()), each leaving out the indices in skipped.
std::string writeWhole(std::string_view format, const std::vector<Section>& sections,
                       const std::vector<std::size_t>& skipped, WritingParts parts) {
  return writeSections(format, sections, parts, [&](RecordWriter& writer, const Section& section) {
    writer.records(shapeOf(section), section.records.size(), [&](std::size_t index, Record& record) {
      if (std::find(skipped.begin(), skipped.end(), index) != skipped.end()) return false;
      record = section.records[index];
      return true;
    });
  });
}

// Ü and ï take two bytes each; \xFF is no UTF-8; the note of the second object would end a script.
const std::vector<Section> kHostile = {
    {"objects",
     {{{"key", "Sales~Table~Orders"},
       {"name", "Or\"ders, \\x"},
       {"refs", 3},
       {"self", true},
       {"to", Texts{"a,b", "c"}},
       {"note", nullptr}},
      {{"key", "Hr~View~\xC3\x9Cn\xC3\xAF"},
       {"name", "line\nbreak\ttab"},
       {"refs", 12},
       {"self", false},
       {"to", Texts{}},
       {"note", "</script>\xFF\x01"}}}},
    {"edges",
     {{{"from", "a"},
       {"to", "b"},
       {"path", Records{{{"from", "a"}, {"to", "b"}}, {{"from", "b"}, {"to", "c\r\n"}}}}}}},
};

const std::vector<Section> kOneSection = {{"refs", {{{"from", "x"}, {"line", 7}}}}};
const std::vector<Section> kEmptySection = {{"refs", {}}};

struct FormatCase {
  std::string format;
  const std::vector<Section>* sections;
  std::string expected;
};

const FormatCase kFormatCases[] = {
    {"text", &kHostile,
     "objects\n"
     "key                 name              refs  self   to      note\n"
     "Sales~Table~Orders  Or\"ders, \\x          3  true   a,b, c\n"
     "Hr~View~\xC3\x9Cn\xC3\xAF         line\\nbreak\\ttab    12  false          </script>\xEF\xBF\xBD\\x01\n"
     "\n"
     "edges\n"
     "from  to  path\n"
     "a     b   from=a to=b; from=b to=c\\r\\n\n"},
    {"jsonl", &kHostile,
     R"({"kind":"objects","key":"Sales~Table~Orders","name":"Or\"ders, \\x","refs":3,"self":true,"to":["a,b","c"],"note":null})"
     "\n"
     R"({"kind":"objects","key":"Hr~View~)"
     "\xC3\x9Cn\xC3\xAF"
     R"(","name":"line\nbreak\ttab","refs":12,"self":false,"to":[],"note":"</script>)"
     "\xEF\xBF\xBD"
     R"(\u0001"})"
     "\n"
     R"({"kind":"edges","from":"a","to":"b","path":[{"from":"a","to":"b"},{"from":"b","to":"c\r\n"}]})"
     "\n"},
    {"json", &kHostile,
     "{\n"
     "  \"objects\": [\n"
     R"(    {"key":"Sales~Table~Orders","name":"Or\"ders, \\x","refs":3,"self":true,"to":["a,b","c"],"note":null},)"
     "\n"
     R"(    {"key":"Hr~View~)"
     "\xC3\x9Cn\xC3\xAF"
     R"(","name":"line\nbreak\ttab","refs":12,"self":false,"to":[],"note":"</script>)"
     "\xEF\xBF\xBD"
     R"(\u0001"})"
     "\n  ],\n"
     "  \"edges\": [\n"
     R"(    {"from":"a","to":"b","path":[{"from":"a","to":"b"},{"from":"b","to":"c\r\n"}]})"
     "\n  ]\n}\n"},
    {"csv", &kHostile,
     "key,name,refs,self,to,note\r\n"
     "Sales~Table~Orders,\"Or\"\"ders, \\x\",3,true,\"a,b;c\",\r\n"
     "Hr~View~\xC3\x9Cn\xC3\xAF,\"line\nbreak\ttab\",12,false,,</script>\xEF\xBF\xBD\x01\r\n"
     "\r\n"
     "from,to,path\r\n"
     R"(a,b,"[{""from"":""a"",""to"":""b""},{""from"":""b"",""to"":""c\r\n""}]")"
     "\r\n"},
    {"text", &kOneSection, "from  line\nx        7\n"},
    {"jsonl", &kOneSection, "{\"from\":\"x\",\"line\":7}\n"},
    {"json", &kOneSection, "{\n  \"refs\": [\n    {\"from\":\"x\",\"line\":7}\n  ]\n}\n"},
    {"csv", &kOneSection, "from,line\r\nx,7\r\n"},
    {"text", &kEmptySection, ""},
    {"jsonl", &kEmptySection, ""},
    {"json", &kEmptySection, "{\n  \"refs\": []\n}\n"},
    {"csv", &kEmptySection, ""},
};

TEST(RecordWriters, WriteEachFormatByteForByte) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(writeAll(c.format, *c.sections), c.expected) << c.format;
  }
}

// A table of several megabytes is written in pieces; the widest cell, in its last row, still sets the
// width of every row before it, and no row is cut or doubled where one piece ends.
// The same holds for the table handed over whole, written in parts of rows from a bounded window.
TEST(RecordWriters, TextAlignsATableLargerThanOnePiece) {
  constexpr std::size_t kRows = 200000;
  Section table{"edges", {}};
  for (std::size_t i = 0; i < kRows; ++i) table.records.push_back({{"key", std::to_string(i)}, {"n", i}});
  std::string widest = "\xC3\x9C";  // with the w's, 31 characters in 32 bytes
  widest.append(30, 'w');
  table.records.back()[0].value = Value(widest);
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "handed over whole" : "one by one");
    const std::string text = whole ? writeWhole("text", {table}, {}, {4}) : writeAll("text", {table});
    std::size_t rows = 0;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      const std::string_view row = std::string_view(text).substr(start, end - start);
      const std::size_t width = row.size() - (rows == kRows ? 1 : 0);  // the last row's Ü is two bytes
      ASSERT_EQ(width, 31 + 2 + 6) << "row " << rows << ": " << row;
      start = end + 1;
      ++rows;
    }
    EXPECT_EQ(rows, kRows + 1);
    EXPECT_EQ(start, text.size());
    std::string header = "key";
    header.append(28 + 7, ' ').append("n\n");
    EXPECT_EQ(text.substr(0, header.size()), header);
  }
}

// ÜÜÜ is three characters in six bytes; the widest cells stand in the last two records.
const std::vector<Section> kAcrossParts = {{"edges",
                                            {{{"key", "a"}, {"n", 1}},
                                             {{"key", "\xC3\x9C\xC3\x9C\xC3\x9C"}, {"n", 22}},
                                             {{"key", "x"}, {"n", 7777}},
                                             {{"key", "abcd"}, {"n", 333}}}}};
const std::vector<Section> kTwoTables = {
    {"objects", {{{"key", "k1"}, {"to", Texts{"a", "b"}}}, {{"key", "k2"}, {"to", Texts{}}}}},
    {"none", {}},
    {"edges", {{{"from", "a"}, {"to", "b"}, {"line", 12}}, {{"from", "c"}, {"to", "d\t"}, {"line", 3}}}}};

struct WholeCase {
  std::string label;
  const std::vector<Section>* sections;
  std::vector<std::size_t> skipped;  // indices left out of every section
};

const WholeCase kWholeCases[] = {
    {"hostile texts", &kHostile, {}},
    {"widest cells in a later part", &kAcrossParts, {}},
    {"records left out, the widest among them", &kAcrossParts, {0, 2}},
    {"every record left out", &kAcrossParts, {0, 1, 2, 3}},
    {"an empty section between two", &kTwoTables, {}},
    {"one record", &kOneSection, {}},
    {"no records", &kEmptySection, {}},
};

// What a section handed over whole must come to: its kept records written one by one.
std::vector<Section> keptRecords(const std::vector<Section>& sections,
                                 const std::vector<std::size_t>& skipped) {
  std::vector<Section> kept;
  for (const Section& section : sections) {
    kept.push_back({section.name, {}});
    for (std::size_t i = 0; i < section.records.size(); ++i) {
      if (std::find(skipped.begin(), skipped.end(), i) == skipped.end())
        kept.back().records.push_back(section.records[i]);
    }
  }
  return kept;
}

// In parts of one record, of two, and of more than a section holds; on the calling thread alone, on
// four threads and on the shared pool: the bytes of the records written one by one.
TEST(RecordWriters, ASectionHandedOverWholeWritesTheRecordsOneByOneWould) {
  for (const WholeCase& c : kWholeCases) {
    for (std::string_view format : recordFormats()) {
      const std::string expected = writeAll(format, keptRecords(*c.sections, c.skipped));
      for (std::size_t jobs : {1, 4, 0}) {
        for (std::size_t size : {1, 2, 1000}) {
          EXPECT_EQ(writeWhole(format, *c.sections, c.skipped, {jobs, size}), expected)
              << c.label << ", " << format << ", -j " << jobs << ", parts of " << size;
        }
      }
    }
  }
}

// A table laid out hundreds of kilobytes wide, as one large cycle lays out the cycles table: its rows,
// written one by one cell by cell, come out as the same section handed over whole lays them out, with
// no blanks at the ends of lines (a row whose last cells are empty ends with its last full one).
TEST(RecordWriters, TextWritesAWideTableAsTheWholeSectionWould) {
  Texts objects, edges;
  for (int i = 0; i < 3000; ++i) objects.push_back("Db~Table~T" + std::to_string(i));
  for (int i = 0; i < 60000; ++i) edges.push_back("Db~Table~T" + std::to_string(i % 3000) + " -> Db~View~V");
  Section cycles{"cycles", {}};
  cycles.records.push_back({{"size", 3000}, {"objects", objects}, {"edges", edges}});
  cycles.records.push_back(
      {{"size", 21}, {"objects", Texts{"\xC3\x9C", "a\tb"}}, {"edges", Texts{"x -> y"}}});
  cycles.records.push_back({{"size", 2}, {"objects", Texts{"p", "q"}}, {"edges", Texts{}}});
  cycles.records.push_back({{"size", 0}, {"objects", Texts{}}, {"edges", Texts{}}});
  const std::string oneByOne = writeAll("text", {cycles});
  EXPECT_TRUE(oneByOne == writeWhole("text", {cycles}, {}, {1, 1000})) << "the layouts differ";
  EXPECT_GT(oneByOne.size(), std::size_t{1} << 20);
  std::size_t lines = 0;
  for (std::size_t end = oneByOne.find('\n'), start = 0; end != std::string::npos;
       start = end + 1, end = oneByOne.find('\n', start)) {
    ++lines;
    EXPECT_TRUE(end == start || oneByOne[end - 1] != ' ') << "line " << lines << " ends with a blank";
  }
  EXPECT_EQ(lines, 5u);
  EXPECT_NE(oneByOne.find("\n  21  \xC3\x9C, a\\tb  "), std::string::npos);
  EXPECT_NE(oneByOne.find("\n   2  p, q\n"), std::string::npos);
  EXPECT_NE(oneByOne.find("\n   0\n"), std::string::npos);
}

// The same sections streamed: runs of up to runSize records each, rendered last run first (as threads
// would, in any order) and written in order.
std::string writeStreamed(std::string_view format, const std::vector<Section>& sections, std::size_t runSize,
                          const std::vector<std::size_t>& widths = {}) {
  return writeSections(format, sections, {}, [&](RecordWriter& writer, const Section& section) {
    const RecordRender render = writer.stream(shapeOf(section), widths);
    std::vector<std::pair<std::string, std::size_t>> runs((section.records.size() + runSize - 1) / runSize);
    for (std::size_t run = runs.size(); run-- > 0;) {
      for (std::size_t i = run * runSize; i < std::min(section.records.size(), (run + 1) * runSize); ++i) {
        render(section.records[i], runs[run].first);
        ++runs[run].second;
      }
    }
    writer.run("", 0);  // a script that yields no records
    for (const auto& [text, records] : runs) writer.run(text, records);
  });
}

// Streamed, the formats that need no widths write what the records written one by one write.
TEST(RecordWriters, AStreamedSectionWritesTheRecordsOneByOneWould) {
  for (const WholeCase& c : kWholeCases) {
    if (!c.skipped.empty()) continue;
    for (std::string_view format : {"jsonl", "json", "csv"}) {
      for (std::size_t runSize : {1, 3, 1000}) {
        EXPECT_EQ(writeStreamed(format, *c.sections, runSize), writeAll(format, *c.sections))
            << c.label << ", " << format << ", runs of " << runSize;
      }
    }
  }
}

// A streamed text table takes the widths it is given (at least its names'), in characters; a wider cell
// widens its own row and no other; a section without records writes nothing, not even its header.
TEST(RecordWriters, AStreamedTextTableTakesTheWidthsItIsGiven) {
  EXPECT_EQ(writeStreamed("text", kAcrossParts, 1, {2, 3}),
            "key    n\n"
            "a      1\n"
            "\xC3\x9C\xC3\x9C\xC3\x9C   22\n"
            "x    7777\n"
            "abcd  333\n");
  EXPECT_EQ(writeStreamed("text", kAcrossParts, 2), writeStreamed("text", kAcrossParts, 1, {0}));
  EXPECT_EQ(writeStreamed("text", kTwoTables, 1, {3, 3, 4}),
            "objects\n"
            "key  to\n"
            "k1   a, b\n"
            "k2\n"
            "\n"
            "edges\n"
            "from  to   line\n"
            "a     b      12\n"
            "c     d\\t     3\n");
  EXPECT_EQ(writeStreamed("text", kEmptySection, 1, {10}), "");
}

// Rows of plain texts and numbers, the streamed rows of edges: empty texts before and after the others, a
// cell wider than its column, a negative number; the line ends with its last cell that holds anything.
TEST(RecordWriters, AStreamedTextRowEndsWithItsLastCellThatHoldsAnything) {
  const std::vector<Section> rows = {{"edges",
                                      {{{"a", "x"}, {"n", 1}, {"b", ""}},
                                       {{"a", ""}, {"n", 22}, {"b", "y"}},
                                       {{"a", "wide"}, {"n", -3}, {"b", "z"}},
                                       {{"a", ""}, {"n", 4}, {"b", ""}},
                                       {{"a", "q"}, {"n", 123}, {"b", ""}}}}};
  EXPECT_EQ(writeStreamed("text", rows, 2, {3, 2, 2}),
            "a     n  b\n"
            "x     1\n"
            "     22  y\n"
            "wide  -3  z\n"
            "      4\n"
            "q    123\n");
}

// Small pieces reach the sink behind in writes of about the size asked; a large one goes straight on.
TEST(RecordWriters, AGatheringSinkWritesFewerLargerPieces) {
  class CountingSink final : public Sink {
   public:
    void write(std::string_view bytes) override { pieces.emplace_back(bytes); }
    std::vector<std::string> pieces;
  } counted;
  GatheringSink gathering(counted, 4);
  for (std::string_view piece : {"ab", "c", "de", "fghij", "k"}) gathering.write(piece);
  EXPECT_EQ(counted.pieces, (std::vector<std::string>{"abcde", "fghij"}));
  gathering.flush();
  gathering.flush();
  EXPECT_EQ(counted.pieces, (std::vector<std::string>{"abcde", "fghij", "k"}));
}

// Widths in characters, not bytes, merged over parts; a left-out record widens nothing.
TEST(RecordWriters, TextColumnsTakeTheWidestKeptCellOfAnyPart) {
  EXPECT_EQ(writeWhole("text", kAcrossParts, {}, {4, 1}),
            "key      n\n"
            "a        1\n"
            "\xC3\x9C\xC3\x9C\xC3\x9C     22\n"
            "x     7777\n"
            "abcd   333\n");
  EXPECT_EQ(writeWhole("text", kAcrossParts, {2}, {4, 1}),
            "key     n\n"
            "a       1\n"
            "\xC3\x9C\xC3\x9C\xC3\x9C    22\n"
            "abcd  333\n");
}

// Printable ASCII is looked at eight bytes at a time: a control character, DEL or a non-ASCII byte is
// seen at every place in the word and in the bytes after the last whole word.
TEST(RecordWriters, TextShowsAControlCharacterAsAnEscapeWhereverItStands) {
  const std::pair<std::string, std::string> kCharacters[] = {
      {"\x01", "\\x01"}, {"\x1F", "\\x1f"}, {"\x7F", "\\x7f"}, {"\t", "\\t"}, {"\xFF", "\xEF\xBF\xBD"}};
  for (const auto& [character, shown] : kCharacters) {
    for (std::size_t at = 0; at < 17; ++at) {
      std::string cell(17, 'a');
      cell.replace(at, 1, character);
      std::string expected = "k\n" + std::string(at, 'a') + shown + std::string(16 - at, 'a') + "\n";
      EXPECT_EQ(writeAll("text", {{"t", {{{"k", cell}}}}}), expected) << shown << " at " << at;
    }
  }
}

// A sink that refuses everything after its first bytes, as a full disk would.
class FullSink final : public Sink {
 public:
  void write(std::string_view bytes) override {
    if (written_ + bytes.size() > 100) throw sqlxref::OutputError("standard output: No space left on device");
    written_ += bytes.size();
  }

 private:
  std::size_t written_ = 0;
};

// A failure of fill or of the sink, in any part, ends the section with that failure, the threads done.
TEST(RecordWriters, AFailureWhileASectionIsRenderedInPartsSurfaces) {
  Section many{"edges", {}};
  for (std::size_t i = 0; i < 5000; ++i) many.records.push_back({{"key", std::to_string(i)}, {"n", i}});
  for (std::string_view format : recordFormats()) {
    StringSink sink;
    const auto writer = makeRecordWriter(format, sink, {4, 16});
    writer->begin({"edges"});
    writer->section("edges");
    try {
      writer->records(many.records.front(), many.records.size(), [&](std::size_t index, Record& record) {
        if (index == 3001) throw sqlxref::FileError("record 3001");
        record = many.records[index];
        return true;
      });
      FAIL() << format << ": no failure";
    } catch (const sqlxref::FileError& failure) {
      EXPECT_EQ(failure.message(), "record 3001") << format;
    }
    FullSink full;
    const auto refused = makeRecordWriter(format, full, {4, 16});
    refused->begin({"edges"});
    refused->section("edges");
    EXPECT_THROW(refused->records(many.records.front(), many.records.size(),
                                  [&](std::size_t index, Record& record) {
                                    record = many.records[index];
                                    return true;
                                  }),
                 sqlxref::OutputError)
        << format;
  }
}

TEST(RecordWriters, JsonOutputsReadBackStrictlyWithTheTextsRepaired) {
  testing::JsonReader reader;
  const auto document = reader.read(writeAll("json", kHostile));
  ASSERT_TRUE(document) << reader.error();
  const testing::Json* objects = document->member("objects");
  ASSERT_TRUE(objects && objects->items.size() == 2);
  EXPECT_EQ(objects->items[0].member("name")->text, "Or\"ders, \\x");
  EXPECT_EQ(objects->items[1].member("note")->text, "</script>\xEF\xBF\xBD\x01");
  EXPECT_EQ(document->member("edges")->items[0].member("path")->items[1].member("to")->text, "c\r\n");

  const std::string lines = writeAll("jsonl", kHostile);
  std::size_t count = 0;
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto line = reader.read(std::string_view(lines).substr(start, end - start));
    ASSERT_TRUE(line) << reader.error();
    EXPECT_EQ(line->members.front().key, "kind");
    ++count;
  }
  EXPECT_EQ(count, 3u);
}

// Nested records sit behind a pointer: a copy owns its own, and a value moved from writes an empty list.
TEST(RecordWriters, NestedRecordsKeepValueSemantics) {
  const auto jsonl = [](const Value& path) { return writeAll("jsonl", {{"edges", {{{"path", path}}}}}); };
  Value copy;
  Value moved;
  {
    const Value original = Records{{{"from", "a"}, {"to", "b"}}};
    copy = original;
    Value source = original;
    moved = std::move(source);
    EXPECT_EQ(jsonl(source), "{\"path\":[]}\n");
  }
  const std::string expected = "{\"path\":[{\"from\":\"a\",\"to\":\"b\"}]}\n";
  EXPECT_EQ(jsonl(copy), expected);
  EXPECT_EQ(jsonl(moved), expected);
}

TEST(RecordWriters, CsvReadsBackAsTheRecordsCells) {
  const auto rows = testing::readCsv(writeAll("csv", kHostile));
  ASSERT_TRUE(rows);
  const testing::CsvRows expected = {
      {"key", "name", "refs", "self", "to", "note"},
      {"Sales~Table~Orders", "Or\"ders, \\x", "3", "true", "a,b;c", ""},
      {"Hr~View~\xC3\x9Cn\xC3\xAF", "line\nbreak\ttab", "12", "false", "", "</script>\xEF\xBF\xBD\x01"},
      {""},
      {"from", "to", "path"},
      {"a", "b", R"([{"from":"a","to":"b"},{"from":"b","to":"c\r\n"}])"},
  };
  EXPECT_EQ(*rows, expected);
}

TEST(RecordWriters, CsvKeepsARowOfOneEmptyFieldFromReadingAsABlankLine) {
  const auto rows = testing::readCsv(writeAll("csv", {{"refs", {{{"text", ""}}, {{"text", "x"}}}}}));
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (testing::CsvRows{{"text"}, {""}, {"x"}}));
}

TEST(RecordWriters, AnUnknownFormatIsAUsageFailure) {
  StringSink sink;
  try {
    makeRecordWriter("dot", sink);
    FAIL() << "no failure";
  } catch (const sqlxref::UsageError& failure) {
    EXPECT_EQ(failure.message(), "Unknown format 'dot' (expected text, jsonl, json or csv)");
  }
}

}  // namespace
}  // namespace deps
