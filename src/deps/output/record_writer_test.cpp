// The four record formats byte for byte on records holding hostile texts, the JSON outputs read back by
// a strict reader and the CSV by an RFC 4180 reader.
#include "deps/output/record_writer.h"

#include <gtest/gtest.h>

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

std::string writeAll(std::string_view format, const std::vector<Section>& sections) {
  StringSink sink;
  const auto writer = makeRecordWriter(format, sink);
  std::vector<std::string> names;
  for (const Section& section : sections) names.push_back(section.name);
  writer->begin(names);
  for (const Section& section : sections) {
    writer->section(section.name);
    for (const Record& record : section.records) writer->record(record);
  }
  writer->end();
  return sink.text;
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
TEST(RecordWriters, TextAlignsATableLargerThanOnePiece) {
  constexpr std::size_t kRows = 200000;
  Section table{"edges", {}};
  for (std::size_t i = 0; i < kRows; ++i) table.records.push_back({{"key", std::to_string(i)}, {"n", i}});
  std::string widest = "\xC3\x9C";  // with the w's, 31 characters in 32 bytes
  widest.append(30, 'w');
  table.records.back()[0].value = Value(widest);
  const std::string text = writeAll("text", {table});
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
