// Tables for a console: per section a header row of the field names and a row per record, columns two
// spaces apart and as wide as their widest cell in characters (not bytes), integers right-aligned, no
// blanks at the ends of lines. Lists are joined with ", ", a nested record shows as "name=value" pairs,
// nested records apart by "; ". Control characters show as escapes (\t, \n, \r, \xHH) so that a name
// cannot break a row. When a command emits several sections, each table follows its section's name
// and tables are a blank line apart. A section without records writes nothing.
#include <algorithm>
#include <string>
#include <type_traits>

#include "deps/output/record_formats.h"
#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

void appendVisible(std::string& out, std::string_view text) {
  forEachCharacter(text, [&](std::string_view bytes, char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint != 0x7F) {
      out.append(bytes);
    } else if (codePoint == '\t') {
      out.append("\\t");
    } else if (codePoint == '\n') {
      out.append("\\n");
    } else if (codePoint == '\r') {
      out.append("\\r");
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out.append("\\x");
      out.push_back(kHex[codePoint >> 4]);
      out.push_back(kHex[codePoint & 0xF]);
    }
  });
}

void appendCell(std::string& out, const Value& value);

void appendNested(std::string& out, const Record& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(' ');
    appendVisible(out, fields[i].name);
    out.push_back('=');
    appendCell(out, fields[i].value);
  }
}

void appendCell(std::string& out, const Value& value) {
  std::visit(
      [&](const auto& content) {
        using Content = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<Content, std::string>) {
          appendVisible(out, content);
        } else if constexpr (std::is_same_v<Content, std::int64_t>) {
          out.append(std::to_string(content));
        } else if constexpr (std::is_same_v<Content, bool>) {
          out.append(content ? "true" : "false");
        } else if constexpr (std::is_same_v<Content, Texts>) {
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) out.append(", ");
            appendVisible(out, content[i]);
          }
        } else if constexpr (std::is_same_v<Content, Records>) {
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) out.append("; ");
            appendNested(out, content[i]);
          }
        }
      },
      value.content);
}

struct Cell {
  std::string text;
  std::size_t width = 0;
};

struct Column {
  std::size_t width = 0;
  bool rightAligned = false;
};

class TextWriter final : public RecordWriter {
 public:
  explicit TextWriter(Sink& sink) : sink_(sink) {}

  void begin(const std::vector<std::string>& sections) override { titled_ = sections.size() > 1; }

  void section(std::string_view name) override {
    writeTable();
    name_ = name;
  }

  void record(const Record& fields) override {
    if (rows_.empty()) {
      columns_.assign(fields.size(), Column{});
      rows_.push_back(cellsOf(fields, [](const Field& field) { return Value(field.name); }));
      for (std::size_t i = 0; i < fields.size(); ++i) {
        columns_[i].rightAligned = std::holds_alternative<std::int64_t>(fields[i].value.content);
      }
    }
    rows_.push_back(cellsOf(fields, [](const Field& field) { return field.value; }));
  }

  void end() override { writeTable(); }

 private:
  template <typename ValueOf>
  std::vector<Cell> cellsOf(const Record& fields, ValueOf valueOf) {
    std::vector<Cell> cells(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      appendCell(cells[i].text, valueOf(fields[i]));
      cells[i].width = characterCount(cells[i].text);
      if (i < columns_.size()) columns_[i].width = std::max(columns_[i].width, cells[i].width);
    }
    return cells;
  }

  void writeTable() {
    if (rows_.empty()) return;
    std::string text;
    if (wroteTable_) text.push_back('\n');
    if (titled_) {
      appendVisible(text, name_);
      text.push_back('\n');
    }
    for (const std::vector<Cell>& row : rows_) appendRow(text, row);
    sink_.write(text);
    rows_.clear();
    wroteTable_ = true;
  }

  void appendRow(std::string& out, const std::vector<Cell>& row) const {
    const std::size_t count = std::min(row.size(), columns_.size());
    std::size_t lineEnd = out.size();  // after the last cell that holds anything
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out.append("  ");
      const std::size_t padding = columns_[i].width - row[i].width;
      if (columns_[i].rightAligned) out.append(padding, ' ');
      out.append(row[i].text);
      if (!row[i].text.empty()) lineEnd = out.size();
      if (!columns_[i].rightAligned) out.append(padding, ' ');
    }
    out.resize(lineEnd);
    out.push_back('\n');
  }

  Sink& sink_;
  bool titled_ = false;
  bool wroteTable_ = false;
  std::string name_;
  std::vector<Column> columns_;
  std::vector<std::vector<Cell>> rows_;  // the header row first
};

}  // namespace

std::unique_ptr<RecordWriter> makeTextWriter(Sink& sink) {
  return std::make_unique<TextWriter>(sink);
}

}  // namespace deps
