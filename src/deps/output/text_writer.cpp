// Tables for a console: per section a header row of the field names and a row per record, columns two
// spaces apart and as wide as their widest cell in characters (not bytes), integers right-aligned, no
// blanks at the ends of lines. Lists are joined with ", ", a nested record shows as "name=value" pairs,
// nested records apart by "; ". Control characters show as escapes (\t, \n, \r, \xHH) so that a name
// cannot break a row. When a command emits several sections, each table follows its section's name
// and tables are a blank line apart. A section without records writes nothing.
#include <algorithm>
#include <charconv>
#include <string>
#include <type_traits>

#include "deps/output/record_formats.h"
#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

bool plainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

void appendVisible(std::string& out, std::string_view text) {
  // Keys, paths and numbers are nearly always printable ASCII: one append.
  if (plainAscii(text)) {
    out.append(text);
    return;
  }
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
          char digits[24];
          const auto written = std::to_chars(digits, digits + sizeof digits, content);
          out.append(digits, written.ptr);
        } else if constexpr (std::is_same_v<Content, bool>) {
          out.append(content ? "true" : "false");
        } else if constexpr (std::is_same_v<Content, Texts>) {
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) out.append(", ");
            appendVisible(out, content[i]);
          }
        } else if constexpr (std::is_same_v<Content, NestedRecords>) {
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) out.append("; ");
            appendNested(out, content[i]);
          }
        }
      },
      value.content);
}

struct Column {
  std::size_t width = 0;
  bool rightAligned = false;
  bool plain = true;  // every cell printable ASCII so far: its width is its size, no scan needed
};

// The cells are kept as one text with the end of each cell, not as a string each: a table of hundreds
// of thousands of rows then costs little more than its own bytes, and is written out in pieces.
class TextWriter final : public RecordWriter {
 public:
  explicit TextWriter(Sink& sink) : sink_(sink) {}

  void begin(const std::vector<std::string>& sections) override { titled_ = sections.size() > 1; }

  void section(std::string_view name) override {
    writeTable();
    name_ = name;
  }

  void record(const Record& fields) override {
    if (ends_.empty()) {
      columns_.assign(fields.size(), Column{});
      for (std::size_t i = 0; i < fields.size(); ++i) {
        columns_[i].rightAligned = std::holds_alternative<std::int64_t>(fields[i].value.content);
        addCell(i, [&] { appendVisible(cells_, fields[i].name); });
      }
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      addCell(i, [&] {
        if (i < fields.size()) appendCell(cells_, fields[i].value);
      });
    }
  }

  void end() override { writeTable(); }

 private:
  static constexpr std::size_t kPieceBytes = 1 << 20;

  template <typename Append>
  void addCell(std::size_t column, Append append) {
    const std::size_t start = cells_.size();
    append();
    Column& at = columns_[column];
    const std::string_view cell = std::string_view(cells_).substr(start);
    const bool plain = plainAscii(cell);
    at.plain = at.plain && plain;
    at.width = std::max(at.width, plain ? cell.size() : characterCount(cell));
    ends_.push_back(cells_.size());
  }

  std::size_t cellWidth(const Column& column, std::size_t start, std::size_t end) const {
    if (column.plain) return end - start;
    const std::string_view cell = std::string_view(cells_).substr(start, end - start);
    return plainAscii(cell) ? cell.size() : characterCount(cell);
  }

  void writeTable() {
    if (ends_.empty()) return;
    std::string text;
    if (wroteTable_) text.push_back('\n');
    if (titled_) {
      appendVisible(text, name_);
      text.push_back('\n');
    }
    std::size_t start = 0;
    for (std::size_t row = 0; row < ends_.size(); row += columns_.size()) {
      appendRow(text, start, row);
      if (text.size() >= kPieceBytes) {
        sink_.write(text);
        text.clear();
      }
    }
    sink_.write(text);
    cells_ = std::string();
    ends_ = std::vector<std::size_t>();
    wroteTable_ = true;
  }

  // Appends the row whose first cell is ends_[row], starting at start, and moves start past it.
  void appendRow(std::string& out, std::size_t& start, std::size_t row) const {
    std::size_t lineEnd = out.size();  // after the last cell that holds anything
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const std::size_t end = ends_[row + i];
      if (i > 0) out.append("  ");
      const std::size_t padding = columns_[i].width - cellWidth(columns_[i], start, end);
      if (columns_[i].rightAligned) out.append(padding, ' ');
      out.append(cells_, start, end - start);
      if (end > start) lineEnd = out.size();
      if (!columns_[i].rightAligned) out.append(padding, ' ');
      start = end;
    }
    out.resize(lineEnd);
    out.push_back('\n');
  }

  Sink& sink_;
  bool titled_ = false;
  bool wroteTable_ = false;
  std::string name_;
  std::vector<Column> columns_;
  std::string cells_;              // every cell's text, the header row's first
  std::vector<std::size_t> ends_;  // where each cell ends in cells_, row after row
};

}  // namespace

std::unique_ptr<RecordWriter> makeTextWriter(Sink& sink) {
  return std::make_unique<TextWriter>(sink);
}

}  // namespace deps
