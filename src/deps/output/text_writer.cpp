// Tables for a console: per section a header row of the field names and a row per record, columns two
// spaces apart and as wide as their widest cell in characters (not bytes), or for a streamed section as
// wide as it was laid out, integers right-aligned, no blanks at the ends of lines. Lists are joined
// with ", ", a nested record shows as "name=value" pairs, nested records apart by "; ". Control
// characters show as escapes (\t, \n, \r, \xHH) so that a name cannot break a row. When a command emits
// several sections, each table follows its section's name and tables are a blank line apart. A section
// without records writes nothing.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "deps/output/record_formats.h"
#include "deps/output/record_parts.h"
#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

// Whether every byte is printable ASCII, eight bytes at a time: a byte at 0x80 or above has its top bit
// set, and the borrow tricks set it for a byte below 0x20 and for 0x7F; each test is exact about whether
// any byte of the word meets it, which is all that is asked.
bool plainAscii(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    const std::uint64_t del = word ^ (0x7F * kOnes);
    if ((word | ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) & kTops) return false;
  }
  return std::all_of(text.begin() + at, text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Each append returns the characters it appended, for the width of the cell.
std::size_t appendVisible(std::string& out, std::string_view text) {
  // Keys, paths and numbers are nearly always printable ASCII: one append.
  if (plainAscii(text)) {
    out.append(text);
    return text.size();
  }
  std::size_t width = 0;
  forEachCharacter(text, [&](std::string_view bytes, char32_t codePoint) {
    const std::size_t start = out.size();
    if (codePoint >= 0x20 && codePoint != 0x7F) {
      out.append(bytes);
      ++width;
      return;
    }
    if (codePoint == '\t') {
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
    width += out.size() - start;
  });
  return width;
}

std::size_t appendAscii(std::string& out, std::string_view text) {
  out.append(text);
  return text.size();
}

std::size_t appendCell(std::string& out, const Value& value);

std::size_t appendNested(std::string& out, const Record& fields) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) width += appendAscii(out, " ");
    width += appendVisible(out, fields[i].name);
    width += appendAscii(out, "=");
    width += appendCell(out, fields[i].value);
  }
  return width;
}

std::size_t appendCell(std::string& out, const Value& value) {
  return std::visit(
      [&](const auto& content) -> std::size_t {
        using Content = std::decay_t<decltype(content)>;
        std::size_t width = 0;
        if constexpr (std::is_same_v<Content, std::string>) {
          width = appendVisible(out, content);
        } else if constexpr (std::is_same_v<Content, std::int64_t>) {
          char digits[24];
          const auto written = std::to_chars(digits, digits + sizeof digits, content);
          width = appendAscii(out, std::string_view(digits, written.ptr));
        } else if constexpr (std::is_same_v<Content, bool>) {
          width = appendAscii(out, content ? "true" : "false");
        } else if constexpr (std::is_same_v<Content, Texts>) {
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) width += appendAscii(out, ", ");
            width += appendVisible(out, content[i]);
          }
        } else if constexpr (std::is_same_v<Content, NestedRecords>) {
          for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0) width += appendAscii(out, "; ");
            width += appendNested(out, content[i]);
          }
        }
        return width;
      },
      value.content);
}

// About the bytes of value's cell: its texts and their separators, escapes aside.
std::size_t textBytes(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value.content)) return text->size();
  if (const auto* texts = std::get_if<Texts>(&value.content)) {
    std::size_t bytes = 0;
    for (const std::string& text : *texts) bytes += text.size() + 2;
    return bytes;
  }
  return 24;
}

// The width of value's cell in characters; scratch holds the cell when it has to be made to be measured.
std::size_t widthOf(const Value& value, std::string& scratch) {
  if (const auto* text = std::get_if<std::string>(&value.content); text != nullptr && plainAscii(*text))
    return text->size();
  scratch.clear();
  return appendCell(scratch, value);
}

struct Column {
  std::size_t width = 0;
  bool rightAligned = false;
  bool plain = true;  // every cell printable ASCII so far: its width is its size, no scan needed
};

// The blanks a cell is padded with to its column's width: before an integer, after anything else, and
// none after the last cell of a line. Every row layout below follows it.
struct Padding {
  std::size_t before = 0;
  std::size_t after = 0;
};
Padding paddingOf(const Column& column, std::size_t width, bool endsLine) {
  const std::size_t blanks = column.width > width ? column.width - width : 0;
  if (column.rightAligned) return {blanks, 0};
  return {0, endsLine ? 0 : blanks};
}

// Appends one row: cell i as appendCell(i, out) writes it, returning its width, padded to its column;
// the line ends after the last cell that holds anything (the blanks after it are taken back).
template <typename AppendCell>
void appendRow(std::string& out, const std::vector<Column>& columns, AppendCell appendCell) {
  std::size_t lineEnd = out.size();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.append("  ");
    const std::size_t start = out.size();
    const std::size_t width = appendCell(i, out);
    const Padding padding = paddingOf(columns[i], width, false);
    const bool holds = out.size() > start;
    if (padding.before > 0) out.insert(start, padding.before, ' ');
    if (holds) lineEnd = out.size();
    out.append(padding.after, ' ');
  }
  out.resize(lineEnd);
  out.push_back('\n');
}

// A row of printable ASCII texts and integers (nearly every streamed row: keys and counts), laid out as
// appendRow lays it out but in one piece: its length is known before anything is written, so each cell
// and run of blanks is copied straight to its place instead of appended piece by piece. False, having
// written nothing, for a row with any other cell or fewer fields than columns.
bool appendPlainRow(std::string& out, const std::vector<Column>& columns, const Record& fields) {
  constexpr std::size_t kMostColumns = 16;
  if (columns.size() > kMostColumns || fields.size() < columns.size()) return false;
  std::array<std::string_view, kMostColumns> cells;
  std::array<std::array<char, 24>, kMostColumns> digits;
  std::size_t last = columns.size();  // the last cell that holds anything: the line ends with it
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& content = fields[i].value.content;
    if (const auto* text = std::get_if<std::string>(&content)) {
      if (!plainAscii(*text)) return false;
      cells[i] = *text;
    } else if (const auto* number = std::get_if<std::int64_t>(&content)) {
      char* const first = digits[i].data();
      cells[i] = std::string_view(first, std::to_chars(first, first + digits[i].size(), *number).ptr);
    } else {
      return false;
    }
    if (!cells[i].empty()) last = i;
  }
  // The row is blanks but for its cells: laid out as one run of blanks, each cell copied to its place.
  std::array<std::size_t, kMostColumns> places;
  std::size_t length = 0;  // up to the end of the last cell
  for (std::size_t i = 0; last < columns.size() && i <= last; ++i) {
    const Padding padding = paddingOf(columns[i], cells[i].size(), i == last);
    length += (i > 0 ? 2 : 0) + padding.before;
    places[i] = length;
    length += cells[i].size() + padding.after;
  }
  const std::size_t start = out.size();
  out.resize(start + length + 1, ' ');
  char* const row = out.data() + start;
  for (std::size_t i = 0; last < columns.size() && i <= last; ++i)
    std::memcpy(row + places[i], cells[i].data(), cells[i].size());
  row[length] = '\n';
  return true;
}

// The row of a record: a cell per column, empty where the record has no field.
void appendRecordRow(std::string& out, const std::vector<Column>& columns, const Record& fields) {
  if (appendPlainRow(out, columns, fields)) return;
  appendRow(out, columns, [&](std::size_t i, std::string& text) -> std::size_t {
    return i < fields.size() ? appendCell(text, fields[i].value) : 0;
  });
}

// The widest cell of each column over some of a section's records, and how many were kept.
struct PartWidths {
  std::vector<std::size_t> widths;
  std::size_t kept = 0;
};

// Records one at a time keep their cells as one text with the end of each cell, not as a string each:
// a table of hundreds of thousands of rows then costs little more than its own bytes, and is written out
// in pieces. A section handed over whole keeps nothing: its records are filled twice, once on the pool
// for the widths of the columns and once for the rows, which are laid out in parts on the pool and
// written in order, so that only the parts in the batch's window are held at once.
class TextWriter final : public RecordWriter {
 public:
  TextWriter(Sink& sink, WritingParts parts) : RecordWriter(parts), sink_(sink) {}

  void begin(const std::vector<std::string>& sections) override { titled_ = sections.size() > 1; }

  void section(std::string_view name) override {
    writeTable();
    header_.clear();
    name_ = name;
  }

  void record(const Record& fields) override {
    if (ends_.empty()) {
      layOut(fields, {});
      for (std::size_t i = 0; i < fields.size(); ++i)
        addCell(i, [&] { return appendVisible(cells_, fields[i].name); });
    }
    // A cycle's record can hold megabytes of lists: room made once, not by doubling as it is appended,
    // with a quarter to spare for the small records that tend to follow a large one.
    std::size_t bytes = cells_.size();
    for (const Field& field : fields) bytes += textBytes(field.value);
    if (bytes > cells_.capacity()) cells_.reserve(std::max(bytes + bytes / 4, 2 * cells_.capacity()));
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      addCell(i, [&] { return i < fields.size() ? appendCell(cells_, fields[i].value) : 0; });
    }
  }

  void records(const Record& shape, std::size_t count, const RecordFill& fill) override {
    layOut(shape, {});
    work::JobsPool pool(parts().jobs);
    if (measureColumns(pool.pool(), shape, count, fill) == 0) return;
    std::vector<std::size_t> widths;
    for (const Column& column : columns_) widths.push_back(column.width);
    renderSection(*this, pool.pool(), shape, count,
                  std::min(parts().records, std::max<std::size_t>(1, kPartBytes / rowBytes())), fill, widths);
  }

  RecordRender stream(const Record& shape, const std::vector<std::size_t>& widths) override {
    layOut(shape, widths);
    header_ = tableStart();
    appendRow(header_, columns_,
              [&](std::size_t i, std::string& out) { return appendVisible(out, shape[i].name); });
    return [columns = columns_](const Record& fields, std::string& rows) {
      appendRecordRow(rows, columns, fields);
    };
  }

  // The header row waits for the first record, since a section without records writes nothing.
  void run(std::string_view rendered, std::size_t records) override {
    if (records == 0) return;
    if (!header_.empty()) sink_.write(std::exchange(header_, {}));
    sink_.write(rendered);
    wroteTable_ = true;
  }

  void end() override { writeTable(); }

 private:
  static constexpr std::size_t kPieceBytes = 1 << 20;
  static constexpr std::size_t kPartBytes = 1 << 18;

  // The columns of shape's fields, each as wide as widths says or its field's name.
  void layOut(const Record& shape, const std::vector<std::size_t>& widths) {
    columns_.assign(shape.size(), Column{});
    for (std::size_t i = 0; i < shape.size(); ++i) {
      columns_[i].rightAligned = std::holds_alternative<std::int64_t>(shape[i].value.content);
      std::string name;
      columns_[i].width = std::max(appendVisible(name, shape[i].name), i < widths.size() ? widths[i] : 0);
    }
  }

  // Widens the columns to the widest cell of the kept records, measured in parts on the pool; returns
  // the number of records kept.
  std::size_t measureColumns(work::Pool& pool, const Record& shape, std::size_t count,
                             const RecordFill& fill) {
    std::vector<PartWidths> measured(partCount(count, parts().records));
    pool.runParts(measured.size(), [&](std::size_t part) {
      PartWidths& widths = measured[part];
      widths.widths.assign(columns_.size(), 0);
      Record record = shape;
      std::string scratch;
      const std::size_t end = std::min(count, (part + 1) * parts().records);
      for (std::size_t index = part * parts().records; index < end; ++index) {
        if (!fill(index, record)) continue;
        ++widths.kept;
        for (std::size_t i = 0; i < columns_.size() && i < record.size(); ++i)
          widths.widths[i] = std::max(widths.widths[i], widthOf(record[i].value, scratch));
      }
    });
    std::size_t kept = 0;
    for (const PartWidths& widths : measured) {
      kept += widths.kept;
      for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].width = std::max(columns_[i].width, widths.widths[i]);
    }
    return kept;
  }

  // The bytes of a row of ASCII cells, for the size of the parts.
  std::size_t rowBytes() const {
    std::size_t bytes = 1;
    for (const Column& column : columns_) bytes += column.width + 2;
    return bytes;
  }

  // What stands before a table's header row: a blank line after the table before, the section's name.
  std::string tableStart() const {
    std::string text;
    if (wroteTable_) text.push_back('\n');
    if (titled_) {
      appendVisible(text, name_);
      text.push_back('\n');
    }
    return text;
  }

  // append() appends the cell and returns its width. What it appends shows control characters as
  // escapes, so the cell is printable ASCII exactly when its width is its size.
  template <typename Append>
  void addCell(std::size_t column, Append append) {
    const std::size_t start = cells_.size();
    const std::size_t width = append();
    Column& at = columns_[column];
    at.plain = at.plain && width == cells_.size() - start;
    at.width = std::max(at.width, width);
    ends_.push_back(cells_.size());
  }

  std::size_t cellWidth(const Column& column, std::size_t start, std::size_t end) const {
    if (column.plain) return end - start;
    const std::string_view cell = std::string_view(cells_).substr(start, end - start);
    return plainAscii(cell) ? cell.size() : characterCount(cell);
  }

  void writeTable() {
    if (ends_.empty()) return;
    std::string text = tableStart();
    std::size_t start = 0;
    for (std::size_t row = 0; row < ends_.size(); row += columns_.size())
      start = appendKeptRow(text, row, start);
    sink_.write(text);
    cells_ = std::string();
    ends_ = std::vector<std::size_t>();
    wroteTable_ = true;
  }

  // Appends a kept row (its cells from start on) to text as appendRow lays a row out, and
  // returns where the next row's cells start. text goes to the sink whenever it reaches a piece; a cell
  // or a run of blanks of a quarter piece or more goes there as it is, after text, not copied into it:
  // a large cycle's lists make cells of megabytes and pad every other row to their width.
  std::size_t appendKeptRow(std::string& text, std::size_t row, std::size_t start) {
    std::size_t last = columns_.size();  // the last cell that holds anything: the line ends with it
    for (std::size_t i = 0, at = start; i < columns_.size(); at = ends_[row + i], ++i) {
      if (ends_[row + i] > at) last = i;
    }
    for (std::size_t i = 0; i < columns_.size(); start = ends_[row + i], ++i) {
      if (last == columns_.size() || i > last) continue;
      const std::size_t end = ends_[row + i];
      const Padding padding = paddingOf(columns_[i], cellWidth(columns_[i], start, end), i == last);
      if (i > 0) text.append("  ");
      appendBlanks(text, padding.before);
      appendPiece(text, std::string_view(cells_).substr(start, end - start));
      appendBlanks(text, padding.after);
    }
    text.push_back('\n');
    if (text.size() >= kPieceBytes) writeOut(text);
    return ends_[row + columns_.size() - 1];
  }

  void writeOut(std::string& text) {
    sink_.write(text);
    text.clear();
  }

  void appendPiece(std::string& text, std::string_view piece) {
    if (piece.size() < kPieceBytes / 4) return static_cast<void>(text.append(piece));
    writeOut(text);
    sink_.write(piece);
  }

  void appendBlanks(std::string& text, std::size_t count) {
    if (count < kPieceBytes / 4) return static_cast<void>(text.append(count, ' '));
    static const std::string kBlanks(4096, ' ');
    writeOut(text);
    for (; count > 0; count -= std::min(count, kBlanks.size()))
      sink_.write(std::string_view(kBlanks).substr(0, std::min(count, kBlanks.size())));
  }

  Sink& sink_;
  bool titled_ = false;
  bool wroteTable_ = false;
  std::string name_;
  std::string header_;  // a streamed section's header row, until its first record
  std::vector<Column> columns_;
  std::string cells_;              // every cell's text, the header row's first
  std::vector<std::size_t> ends_;  // where each cell ends in cells_, row after row
};

}  // namespace

std::size_t textCellWidth(std::string_view text) {
  if (plainAscii(text)) return text.size();
  std::string scratch;
  return appendVisible(scratch, text);
}

std::unique_ptr<RecordWriter> makeTextWriter(Sink& sink, WritingParts parts) {
  return std::make_unique<TextWriter>(sink, parts);
}

}  // namespace deps
