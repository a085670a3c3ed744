// CSV after RFC 4180: a header row of the field names, then a row per record. A field holding a comma,
// a quote, CR or LF is quoted, its quotes doubled. Rows end in CR LF, as the RFC has them; readers that
// split on LF alone see the CR as part of the last field only if they ignore the RFC. A list of texts is
// joined with ";", a list of nested records is written as its compact JSON array, null as an empty
// field. A command with several sections writes one CSV table after another, each after a blank line
// and with its own header row.
#include <algorithm>
#include <string>
#include <type_traits>

#include "deps/output/json_text.h"
#include "deps/output/record_formats.h"
#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

std::string cellText(const Value& value) {
  return std::visit(
      [&value](const auto& content) -> std::string {
        using Content = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<Content, std::nullptr_t>) {
          return {};
        } else if constexpr (std::is_same_v<Content, std::string>) {
          return content;
        } else if constexpr (std::is_same_v<Content, std::int64_t>) {
          return std::to_string(content);
        } else if constexpr (std::is_same_v<Content, bool>) {
          return content ? "true" : "false";
        } else if constexpr (std::is_same_v<Content, Texts>) {
          std::string joined;
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) joined.push_back(';');
            joined.append(content[i]);
          }
          return joined;
        } else {
          std::string json;
          appendJsonValue(json, value);
          return json;
        }
      },
      value.content);
}

void appendCell(std::string& out, std::string_view cell) {
  const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out.push_back('"');
  const bool plainAscii = std::all_of(
      cell.begin(), cell.end(), [](char c) { return c != '"' && static_cast<unsigned char>(c) < 0x80; });
  if (plainAscii) {
    out.append(cell);
  } else {
    forEachCharacter(cell, [&](std::string_view bytes, char32_t codePoint) {
      if (codePoint == '"') out.push_back('"');
      out.append(bytes);
    });
  }
  if (quoted) out.push_back('"');
}

// The cell of value: a view of its text, or of scratch, which holds any other value's cell.
std::string_view valueCell(const Value& value, std::string& scratch) {
  if (const auto* text = std::get_if<std::string>(&value.content)) return *text;
  scratch = cellText(value);
  return scratch;
}

template <typename CellOf>
void appendRow(std::string& out, const Record& fields, CellOf cellOf) {
  std::string scratch;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    const std::string_view cell = cellOf(fields[i], scratch);
    // A row of one empty field would be an empty line, which readers skip.
    if (fields.size() == 1 && cell.empty()) out.append("\"\"");
    appendCell(out, cell);
  }
  out.append("\r\n");
}

std::string_view nameCell(const Field& field, std::string&) {
  return field.name;
}

std::string_view fieldCell(const Field& field, std::string& scratch) {
  return valueCell(field.value, scratch);
}

class CsvWriter final : public RecordWriter {
 public:
  CsvWriter(Sink& sink, WritingParts parts) : RecordWriter(parts), sink_(sink) {}

  void begin(const std::vector<std::string>&) override {}

  void section(std::string_view) override { headerDue_ = true; }

  void record(const Record& fields) override {
    row_.clear();
    appendHeaderIfDue(fields);
    appendRow(row_, fields, fieldCell);
    sink_.write(row_);
  }

  // Rows stand alone; the header goes before the first run that holds one.
  RecordRender stream(const Record& shape, const std::vector<std::size_t>&) override {
    shape_ = shape;
    return [](const Record& fields, std::string& text) { appendRow(text, fields, fieldCell); };
  }

  void run(std::string_view rendered, std::size_t records) override {
    if (records == 0) return;
    row_.clear();
    appendHeaderIfDue(shape_);
    if (!row_.empty()) sink_.write(row_);
    sink_.write(rendered);
  }

  void end() override {}

 private:
  void appendHeaderIfDue(const Record& fields) {
    if (!headerDue_) return;
    if (wroteTable_) row_.append("\r\n");
    appendRow(row_, fields, nameCell);
    headerDue_ = false;
    wroteTable_ = true;
  }

  Sink& sink_;
  bool headerDue_ = true;
  bool wroteTable_ = false;
  std::string row_;
  Record shape_;  // the streamed section's, for its header
};

}  // namespace

std::unique_ptr<RecordWriter> makeCsvWriter(Sink& sink, WritingParts parts) {
  return std::make_unique<CsvWriter>(sink, parts);
}

}  // namespace deps
